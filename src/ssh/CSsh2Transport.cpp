#include "ssh/CSsh2Transport.h"

#include "platform/CStateLock.h"
#include "platform/CUiDispatcher.h"
#include "platform/CUiThreadPrompt.h"
#include "platform/UserFolder.h"
#include "settings/CSettings.h"
#include "ssh/CSshAgentClient.h"
#include "ssh/CSshAgentKey.h"
#include "ssh/CSshKeyStore.h"
#include "ssh/SshIdentityFiles.h"
#include "ssh/SshStoredPassword.h"
#include "transport/CTelnetOptions.h"
#include "transport/ITransportSite.h"

#include <algorithm>

namespace {

CSsh2Client::Options OptionsFrom(const CSettings& settings)
{
    return {.user = settings.GetString(Setting::SshUser),
            .password = DecodeStoredPassword(settings.GetString(Setting::SshPassword)),
            .terminal = {.type = std::string(CTelnetOptions::TerminalTypeName(settings.GetInt(Setting::TermID))),
                         .columns = static_cast<uint32_t>(settings.GetInt(Setting::Columns)),
                         .rows = static_cast<uint32_t>(settings.GetInt(Setting::Lines))}};
}

} // namespace

// The key exchange and the log-in take their time; the system's connect limits apply. Every
// send is a whole packet, most often a keystroke, which leaves at once as with other SSH
// clients of an interactive session.
CSsh2Transport::CSsh2Transport(ITransportSite& site)
    : CSocketTransport(site, kWaitForever, kReceiveBlock, {.gatherFloods = false, .noDelay = true})
{
}

bool CSsh2Transport::Open(const CSettings& settings)
{
    const CSsh2Client::Options options = OptionsFrom(settings);
    {
        std::lock_guard core(m_coreMutex);
        m_columns = options.terminal.columns;
        m_rows = options.terminal.rows;
        m_core.emplace(options);
    }
    return CSocketTransport::Open(settings);
}

template <typename Step> bool CSsh2Transport::WithCore(Step step)
{
    std::lock_guard order(m_outputMutex);
    std::vector<uint8_t> output;
    {
        std::lock_guard core(m_coreMutex);
        if (!m_core)
            return true;
        step(*m_core);
        output = m_core->TakeOutput();
    }
    return output.empty() || SendData(output.data(), output.size());
}

// Pending shell output goes to the terminal first: the host is not read meanwhile, and its
// window keeps it from sending more than the core was given room for.
bool CSsh2Transport::ReceiveStep()
{
    if (m_pendingStart < m_pending.size()) {
        ForwardPending();
        return true;
    }
    if (m_ended)
        return false;
    // What this read forwarded is delivered before the next step ends the loop: the host's
    // last output and its closing of the channel often come in one read.
    return CSocketTransport::ReceiveStep();
}

void CSsh2Transport::OnReceived(uint8_t* bytes, size_t n)
{
    WithCore([&](CSsh2Client& core) { core.Receive({bytes, n}); });
    m_coreRoom.Notify();
    HandleEvents();
    ForwardPending();
}

void CSsh2Transport::HandleEvents()
{
    for (;;) {
        std::optional<CSsh2Event> event;
        {
            std::lock_guard core(m_coreMutex);
            event = m_core->NextEvent();
        }
        if (!event)
            return;
        HandleEvent(*event);
    }
}

void CSsh2Transport::HandleEvent(CSsh2Event& event)
{
    using Kind = CSsh2Event::Kind;
    switch (event.kind) {
    case Kind::HostKey: CheckHostKey(event); break;
    case Kind::Banner: Site().ShowMessage(event.text); break;
    case Kind::CredentialsNeeded: SupplyCredentials(event); break;
    case Kind::UserKeyNeeded: SupplyUserKey(event); break;
    case Kind::SignatureNeeded: SupplySignature(event); break;
    case Kind::InfoRequestNeeded: AnswerInfoRequest(event); break;
    case Kind::PasswordChangeNeeded: SupplyPasswordChange(event); break;
    case Kind::StoreLogin: StoreLogin(event); break;
    case Kind::Data: TakeShellOutput(event.bytes); break;
    case Kind::ChannelClosed: m_ended = true; break;
    case Kind::Ended: EndConnection(event); break;
    default: break;
    }
}

void CSsh2Transport::CheckHostKey(const CSsh2Event& event)
{
    CUiThreadPrompt prompt(Site().Ui(), Site().Prompt());
    const bool accepted = CSshKeyStore::Instance(SshProtocol::V2).CheckHostKey(HostName(), event.bytes, prompt, Port());
    WithCore([&](CSsh2Client& core) { core.AnswerHostKey(accepted); });
}

void CSsh2Transport::SupplyCredentials(const CSsh2Event&)
{
    std::optional<SshLogin> login;
    Site().Ui().Call([&] { login = Site().Prompt().SshAuthorization(); });
    WithCore([&](CSsh2Client& core) {
        if (login)
            core.SupplyLogin(*login);
        else
            core.Cancel();
    });
}

// The keys are offered as a client of the agent would: the agent's first, then the store's
// key of the user, then the user's OpenSSH key files. Every passphrase prompt comes before the
// core hears of any key; a user without a stored key is offered to create one only when
// neither the agent nor a key file gives a key.
void CSsh2Transport::SupplyUserKey(const CSsh2Event& event)
{
    CUiThreadPrompt prompt(Site().Ui(), Site().Prompt());
    SshSigningKeys agentKeys = AgentKeys();
    SshSigningKeys fileKeys = LoadIdentityFiles(HomeFolder(), event.secret, prompt);
    const bool offerCreation = agentKeys.empty() && fileKeys.empty();
    const AuthenticationKey key =
        CSshKeyStore::Instance(SshProtocol::V2).LoadForAuthentication(event.user, event.secret, prompt, offerCreation);
    WithCore([&](CSsh2Client& core) { core.SupplyUserKey(key, std::move(agentKeys), std::move(fileKeys)); });
}

// The identities of the agent that SSH_AUTH_SOCK names, offered before the store's key as a
// client of that agent would; none when there is no agent. A stop of the connection ends any
// wait for the agent.
SshSigningKeys CSsh2Transport::AgentKeys()
{
    const CSshAgentClient agent = CSshAgentClient::FromEnvironment([this] { return Loop().Stopped(); });
    SshSigningKeys keys;
    for (SshAgentIdentity& identity : agent.ListIdentities())
        keys.push_back(std::make_unique<CSshAgentKey>(agent, std::move(identity)));
    return keys;
}

// Signs with neither lock held: an agent's key may wait for its user's confirmation, and the
// UI thread's writes and size changes take the core's lock meanwhile.
void CSsh2Transport::SupplySignature(const CSsh2Event& event)
{
    const std::optional<CByteBlock> signature = event.key->Sign(event.bytes, event.text);
    WithCore([&](CSsh2Client& core) { core.SupplySignature(signature); });
}

void CSsh2Transport::AnswerInfoRequest(const CSsh2Event& event)
{
    std::optional<std::vector<std::string>> answers;
    Site().Ui().Call([&] { answers = Site().Prompt().AnswerInfoRequest(event.info); });
    WithCore([&](CSsh2Client& core) {
        if (answers)
            core.SupplyInfoResponse(*answers);
        else
            core.Cancel();
    });
}

void CSsh2Transport::SupplyPasswordChange(const CSsh2Event& event)
{
    const std::string host = HostName();
    std::optional<PasswordChange> change;
    Site().Ui().Call([&] { change = Site().Prompt().ChangePassword(event.user, host, event.retry); });
    WithCore([&](CSsh2Client& core) {
        if (change)
            core.SupplyPasswordChange(change->oldPassword, change->newPassword);
        else
            core.Cancel();
    });
}

void CSsh2Transport::StoreLogin(const CSsh2Event& event)
{
    const std::string password = EncodeStoredPassword(event.secret);
    std::lock_guard lock(Site().StateLock());
    Site().Settings().SetString(Setting::SshUser, event.user);
    Site().Settings().SetString(Setting::SshPassword, password);
}

// The core has ended the connection: its message is shown, and the connection closes once
// the output that came before has been delivered.
void CSsh2Transport::EndConnection(const CSsh2Event& event)
{
    m_ended = true;
    if (!event.text.empty())
        Site().ShowMessage(event.text);
}

// Straight into the receive ring while nothing waits before it, else behind what waits.
void CSsh2Transport::TakeShellOutput(const std::vector<uint8_t>& bytes)
{
    if (m_pendingStart == m_pending.size() && PutReceived(bytes.data(), bytes.size()))
        m_forwarded += bytes.size();
    else
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
}

void CSsh2Transport::ForwardPending()
{
    while (m_pendingStart < m_pending.size()) {
        const size_t n = std::min(kChunkSize, m_pending.size() - m_pendingStart);
        if (!PutReceived(m_pending.data() + m_pendingStart, n))
            break;
        m_pendingStart += n;
        m_forwarded += n;
    }
    if (m_pendingStart == m_pending.size()) {
        m_pending.clear();
        m_pendingStart = 0;
    }
    if (m_forwarded > 0)
        WithCore([&](CSsh2Client& core) { core.DataConsumed(m_forwarded); });
    m_forwarded = 0;
}

// The user's bytes are taken by the core as its queue has room; a sender other than the I/O
// thread waits for room (the core makes room as the host's window opens), giving up when the
// host has opened none for kSendStallLimit.
bool CSsh2Transport::Write(const uint8_t* bytes, size_t n)
{
    if (State() != TransportState::Connected)
        return false;
    if (SettingValue(Setting::Local) != 0)
        return true;
    const CWaitedEvent::Waiting waiting(m_coreRoom);
    size_t sent = 0;
    while (sent < n) {
        size_t taken = 0;
        if (!WithCore([&](CSsh2Client& core) { taken = core.SendData({bytes + sent, n - sent}); }))
            return false;
        sent += taken;
        if (taken == 0 && (OnIoThread() || State() != TransportState::Connected ||
                           !Site().Ui().Wait(m_coreRoom.Event(), kSendStallLimit)))
            return false;
    }
    return true;
}

bool CSsh2Transport::ApplySettings(const CSettings&)
{
    Site().ShowMessage(kHostChanged);
    return true;
}

// The core keeps the size until the shell's pseudo-terminal is asked for, and tells the
// server of it once it runs.
void CSsh2Transport::ResizeTerminal(uint32_t columns, uint32_t rows)
{
    WithCore([&](CSsh2Client& core) {
        if (columns == m_columns && rows == m_rows)
            return;
        m_columns = columns;
        m_rows = rows;
        core.ResizeTerminal(columns, rows);
    });
}

std::string CSsh2Transport::GetName(const CSettings& settings) const
{
    return settings.GetString(Setting::HostName) + kNameSuffix;
}

std::string CSsh2Transport::HostName() const
{
    std::lock_guard lock(Site().StateLock());
    return Site().Settings().GetString(Setting::HostName);
}

uint16_t CSsh2Transport::Port() const
{
    std::lock_guard lock(Site().StateLock());
    return static_cast<uint16_t>(Site().Settings().GetInt(Setting::Port));
}
