#pragma once
// A small socket pump around the I/O-free SSH2 core, for tests against a real server: it
// connects to 127.0.0.1, writes what the core has to send, reads what the server sends (in
// pieces of at most `feedSize` bytes, down to one byte at a time) and hands every event to
// the test's answerer, until the test's condition holds, the connection ends, or a time
// limit passes. Every event is kept in order.

#include "LoopbackListener.h"

#include "ssh/CSsh2Client.h"

#include "platform/CDeadline.h"

#include <chrono>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class SshPump {
public:
    using Answer = std::function<void(CSsh2Client&, const CSsh2Event&)>;

    SshPump(int port, CSsh2Client::Options options, size_t feedSize = 65536)
        : m_client(std::move(options)), m_feedSize(feedSize), m_fd(ConnectLoopback(port))
    {
    }
    ~SshPump() { close(m_fd); }
    SshPump(const SshPump&) = delete;
    SshPump& operator=(const SshPump&) = delete;

    bool Connected() const { return m_fd >= 0; }
    CSsh2Client& Client() { return m_client; }
    const std::vector<CSsh2Event>& Events() const { return m_events; }
    // The text of every Data event so far.
    const std::string& Output() const { return m_output; }
    bool Ended() const { return m_client.CurrentState() == CSsh2Client::State::Ended; }

    // `answer` sees every event as it comes, before the pump's defaults (Drain).
    void SetAnswer(Answer answer) { m_answer = std::move(answer); }

    // Pumps until `done()` holds or the connection ends; false when the limit passed first.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const CDeadline deadline(limit);
        while (!done()) {
            if (Ended() || deadline.Passed() || !Step(deadline))
                return done();
        }
        return true;
    }

    // Whether an event of `kind` has come.
    bool Saw(CSsh2Event::Kind kind) const
    {
        for (const CSsh2Event& event : m_events)
            if (event.kind == kind)
                return true;
        return false;
    }
    // The message the connection ended with; empty while it has not ended.
    std::string EndText() const
    {
        for (const CSsh2Event& event : m_events)
            if (event.kind == CSsh2Event::Kind::Ended)
                return event.text;
        return "";
    }
    size_t Count(CSsh2Event::Kind kind) const
    {
        size_t n = 0;
        for (const CSsh2Event& event : m_events)
            n += event.kind == kind;
        return n;
    }
    void Send(const std::string& text)
    {
        m_client.SendData({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }

private:
    // One round: events answered, output written, one read fed. False when the socket ended.
    bool Step(const CDeadline& deadline)
    {
        Drain();
        if (!Flush())
            return false;
        pollfd pfd{m_fd, POLLIN, 0};
        const auto wait = std::min<long long>(deadline.Left().count(), 100);
        if (poll(&pfd, 1, static_cast<int>(wait)) <= 0)
            return true;
        uint8_t buffer[65536];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(m_feedSize))
            m_client.Receive({buffer + at, std::min<size_t>(m_feedSize, static_cast<size_t>(n - at))});
        Drain();
        return Flush();
    }

    // The test's answer first, then the defaults: a host key not refused is accepted, a
    // signature asked for is made with its key, and shell output is taken in and reported
    // consumed.
    void Drain()
    {
        while (std::optional<CSsh2Event> event = m_client.NextEvent()) {
            m_events.push_back(*event);
            if (m_answer)
                m_answer(m_client, m_events.back());
            if (event->kind == CSsh2Event::Kind::HostKey)
                m_client.AnswerHostKey(true);
            if (event->kind == CSsh2Event::Kind::SignatureNeeded)
                m_client.SupplySignature(event->key->Sign(event->bytes, event->text));
            if (event->kind == CSsh2Event::Kind::Data) {
                m_output.append(event->bytes.begin(), event->bytes.end());
                m_client.DataConsumed(event->bytes.size());
            }
        }
    }

    bool Flush()
    {
        const std::vector<uint8_t> out = m_client.TakeOutput();
        for (size_t sent = 0; sent < out.size();) {
            const ssize_t n = send(m_fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    CSsh2Client m_client;
    size_t m_feedSize;
    int m_fd;   // -1 when the connect failed
    Answer m_answer;
    std::vector<CSsh2Event> m_events;
    std::string m_output;
};
