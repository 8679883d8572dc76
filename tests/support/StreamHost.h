#pragma once
// A host on a free port of 127.0.0.1 that sends each connection it accepts the same byte
// stream, as fast as the connection takes it, then the tail once ReleaseTail was called, and
// keeps what the connection sends back. It
// speaks no Telnet: it never negotiates, so a Telnet session stays in its defaults, and the
// stream must not contain the byte 0xFF. Each connection is served by a thread of its own
// until the peer closes it or the host goes.

#include "LoopbackListener.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class StreamHost {
public:
    // Connections queued before the host accepts them: every session of a test may connect at once.
    static constexpr int kQueue = 64;

    explicit StreamHost(const std::string& stream, const std::string& tail = {}, int connections = 1)
        : m_stream(stream + tail), m_streamSize(stream.size())
    {
        for (int i = 0; i < connections; ++i)
            m_connections.push_back(std::make_unique<Connection>());
        m_acceptor = std::thread([this] { Accept(); });
    }

    ~StreamHost()
    {
        m_stopping = true;
        shutdown(m_listener.Descriptor(), SHUT_RDWR);   // ends the acceptor's wait
        m_acceptor.join();
        for (auto& c : m_connections)
            if (c->thread.joinable())
                c->thread.join();
    }

    StreamHost(const StreamHost&) = delete;
    StreamHost& operator=(const StreamHost&) = delete;

    int Port() const { return m_listener.Port(); }
    void ReleaseTail() { m_tailReleased = true; }
    // Sends the stream again and again instead of once; before the first connection.
    void RepeatForever() { m_repeat = true; }
    // What connection `i` (in the order accepted) has sent back so far.
    std::string Received(size_t i) const
    {
        std::lock_guard lock(m_connections[i]->mutex);
        return m_connections[i]->received;
    }
    // Whether connection `i` has been sent everything released so far.
    bool SentAll(size_t i) const { return m_connections[i]->sentAll; }

private:
    struct Connection {
        std::thread thread;
        mutable std::mutex mutex;
        std::string received;
        std::atomic<bool> sentAll{false};
    };

    void Accept()
    {
        for (auto& connection : m_connections) {
            const int fd = m_listener.Accept();
            if (fd < 0)
                return;
            connection->thread = std::thread([this, fd, c = connection.get()] { Serve(fd, *c); });
        }
    }

    // The host stands for a machine of its own: its threads run at the lowest priority, so
    // that on a test machine with few processors they take only the time the program leaves.
    void Serve(int fd, Connection& connection)
    {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        size_t sent = 0;
        while (!m_stopping) {
            const size_t released = m_tailReleased ? m_stream.size() : m_streamSize;
            if (m_repeat && sent == released)
                sent = 0;
            connection.sentAll = sent == released;
            pollfd p{fd, static_cast<short>(POLLIN | (sent < released ? POLLOUT : 0)), 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            if (p.revents & POLLIN) {
                char buffer[4096];
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                std::lock_guard lock(connection.mutex);
                connection.received.append(buffer, static_cast<size_t>(n));
            }
            if ((p.revents & POLLOUT) && sent < released) {
                const ssize_t n = send(fd, m_stream.data() + sent, std::min<size_t>(released - sent, 65536), MSG_NOSIGNAL);
                if (n < 0)
                    break;
                sent += static_cast<size_t>(n);
            }
        }
        close(fd);
    }

    const std::string m_stream;   // the stream and its tail
    const size_t m_streamSize;
    std::atomic<bool> m_tailReleased{false};
    std::atomic<bool> m_repeat{false};
    LoopbackListener m_listener{0, kQueue};
    std::atomic<bool> m_stopping{false};
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::thread m_acceptor;
};
