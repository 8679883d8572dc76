#pragma once
// The SSH2 connection ("HostType" 5): a socket connection (CSocketTransport) that runs the
// SSH2 client core (CSsh2Client). Bytes from the host go into the core; what the core has
// to send goes to the socket; its events become actions: the host key is checked in the
// key store (asking the user about an unknown one), the log-in is taken from "SshUser" and
// "SshPassword" or asked for with "SSH Authorization" (and a keyboard-interactive request is
// shown to the user; a public-key log-in offers the agent's keys, the store's key and the
// user's OpenSSH key files in $HOME/.ssh), the log-in the core wants kept is
// written back to those settings, and the shell's output goes to the terminal.
//
// No data is dropped either way. The shell's output waits in a pending buffer until the
// receive ring has room, and the core's window is given back only for what went into the
// ring, so a slow terminal slows the host down. The user's bytes wait until the core takes
// them (it holds kSendQueueLimit of them and sends as the host's window allows): a sender
// that is not the I/O thread waits for room; the I/O thread's own replies are small and are
// taken while the queue has room.
//
// Threads: as every transport (CTransport). The core is serialized by m_coreMutex; its
// output leaves in the order in which it was taken under m_outputMutex, which is held across
// the send to the socket. Prompts, messages and the signing of a log-in (an agent may wait for
// its user) run on the I/O thread with neither held and without the session's state lock; a
// stop of the connection ends a wait for the agent. The settings are read and written under
// that lock.

#include "platform/CWaitedEvent.h"
#include "ssh/CSsh2Client.h"
#include "ssh/ISshSigningKey.h"
#include "transport/CSocketTransport.h"

#include <mutex>
#include <optional>
#include <vector>

class CSsh2Transport : public CSocketTransport {
public:
    static constexpr const char* kNameSuffix = "/SSH2";
    // The most bytes one read takes: the core takes any amount, and a large read takes in
    // many packets for one turn of the loop. A flood's reads are not gathered: measured
    // against OpenSSH's server, a shell's flood of output arrived 4-14% sooner when each read
    // was taken as soon as it came, at the cost of more processor time.
    static constexpr size_t kReceiveBlock = 32768;
    static constexpr const char* kHostChanged =
        "Connection host changed. You need to save the settings and restart the connection for new settings to be "
        "effective.";

    explicit CSsh2Transport(ITransportSite& site);

    bool Open(const CSettings& settings) override;
    bool ReceiveStep() override;
    bool Write(const uint8_t* bytes, size_t n) override;
    // The channel carries every byte as it is.
    bool CarriesEveryByte() const override { return true; }
    // A change of the connection settings needs a new connection.
    bool ApplySettings(const CSettings& settings) override;
    // A new size is sent to the shell's pseudo-terminal ("window-change").
    void ResizeTerminal(uint32_t columns, uint32_t rows) override;
    std::string GetName(const CSettings& settings) const override;

private:
    void OnReceived(uint8_t* bytes, size_t n) override;

    // Runs `step` on the core, then sends what it produced; false when the socket refused it.
    // Does nothing before Open has made the core.
    template <typename Step> bool WithCore(Step step);
    // Takes the core's events and acts on each; I/O thread.
    void HandleEvents();
    void HandleEvent(CSsh2Event& event);
    void CheckHostKey(const CSsh2Event& event);
    void SupplyCredentials(const CSsh2Event& event);
    void SupplyUserKey(const CSsh2Event& event);
    SshSigningKeys AgentKeys();
    void SupplySignature(const CSsh2Event& event);
    void AnswerInfoRequest(const CSsh2Event& event);
    void SupplyPasswordChange(const CSsh2Event& event);
    void StoreLogin(const CSsh2Event& event);
    void EndConnection(const CSsh2Event& event);
    // Shell output from the core: into the receive ring, or pending when the ring is full or
    // output is pending already.
    void TakeShellOutput(const std::vector<uint8_t>& bytes);
    // Moves pending shell output into the receive ring as far as it has room and gives the
    // core's window back for all that went into the ring since the last call.
    void ForwardPending();
    std::string HostName() const;
    uint16_t Port() const;

    std::mutex m_outputMutex;   // held from taking the core's output until it was sent
    std::mutex m_coreMutex;     // serializes the calls of the core
    std::optional<CSsh2Client> m_core;   // made by Open under m_coreMutex
    CWaitedEvent m_coreRoom;   // the core may take more of the user's bytes
    uint32_t m_columns = 0;   // the size the shell was told; under m_coreMutex
    uint32_t m_rows = 0;
    // I/O thread only.
    std::vector<uint8_t> m_pending;   // shell output not yet in the receive ring
    size_t m_pendingStart = 0;
    size_t m_forwarded = 0;           // went into the ring; the core is not yet told
    bool m_ended = false;
};
