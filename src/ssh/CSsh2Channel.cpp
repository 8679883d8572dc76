#include "ssh/CSsh2Channel.h"

#include "ssh/CSshError.h"
#include "ssh/SshMessages.h"
#include "ssh/SshWire.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr std::string_view kSession = "session";
constexpr uint32_t kOpenAdministrativelyProhibited = 1;

void Fail(SshErrorCode code)
{
    throw CSshError(code);
}

template <typename Value> Value Need(const std::optional<Value>& value)
{
    if (!value)
        Fail(SshErrorCode::UnexpectedResponse);
    return *value;
}

} // namespace

CSsh2Channel::CSsh2Channel(ISsh2Link& link, Terminal terminal) : m_link(link), m_terminal(std::move(terminal)) {}

void CSsh2Channel::Open()
{
    CSshWireWriter open;
    open.AppendByte(SSH_MSG_CHANNEL_OPEN);
    open.AppendString(kSession);
    open.AppendUint32(kLocalId);
    open.AppendUint32(kWindow);
    open.AppendUint32(kMaxPacket);
    m_link.SendMessage(open.Bytes());
    m_localWindow = kWindow;
    m_step = Step::Opening;
}

void CSsh2Channel::OnMessage(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload);
    const uint8_t number = Need(reader.ReadByte());
    if (number == SSH_MSG_CHANNEL_OPEN) {
        OnOpenRequest(payload);
        return;
    }
    if (m_step == Step::Closed)
        return;
    if (Need(reader.ReadUint32()) != kLocalId || m_step == Step::Idle)
        Fail(SshErrorCode::UnexpectedResponse);
    // Until the server confirms the channel nothing else may come for it.
    if (m_step == Step::Opening && number != SSH_MSG_CHANNEL_OPEN_CONFIRMATION)
        Fail(SshErrorCode::CannotOpenChannel);
    const std::span<const uint8_t> rest = payload.subspan(reader.Position());
    switch (number) {
    case SSH_MSG_CHANNEL_OPEN_CONFIRMATION:
        if (m_step != Step::Opening)
            Fail(SshErrorCode::UnexpectedResponse);
        OnConfirmation(rest);
        break;
    case SSH_MSG_CHANNEL_WINDOW_ADJUST:
        OnWindowAdjust(rest);
        break;
    case SSH_MSG_CHANNEL_DATA:
        OnData(rest, false);
        break;
    case SSH_MSG_CHANNEL_EXTENDED_DATA:
        OnData(rest, true);
        break;
    case SSH_MSG_CHANNEL_EOF:
        m_link.Emit({.kind = CSsh2Event::Kind::Eof});
        break;
    case SSH_MSG_CHANNEL_CLOSE:
        OnClose();
        break;
    case SSH_MSG_CHANNEL_REQUEST:
        OnRequest(rest);
        break;
    case SSH_MSG_CHANNEL_SUCCESS:
    case SSH_MSG_CHANNEL_FAILURE:
        // Only "pty-req" asks for an answer.
        if (m_step == Step::PtyRequested)
            OnPtyAnswer(number);
        break;
    default:
        Fail(SshErrorCode::UnexpectedResponse);
    }
}

void CSsh2Channel::OnOpenRequest(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload.subspan(1));
    Need(reader.ReadString());
    const uint32_t sender = Need(reader.ReadUint32());
    CSshWireWriter refusal;
    refusal.AppendByte(SSH_MSG_CHANNEL_OPEN_FAILURE);
    refusal.AppendUint32(sender);
    refusal.AppendUint32(kOpenAdministrativelyProhibited);
    refusal.AppendString(std::string_view{});
    refusal.AppendString(std::string_view{});
    m_link.SendMessage(refusal.Bytes());
}

void CSsh2Channel::OnConfirmation(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload);
    m_remoteId = Need(reader.ReadUint32());
    m_remoteWindow = Need(reader.ReadUint32());
    m_remoteMaxPacket = Need(reader.ReadUint32());
    if (m_remoteMaxPacket == 0)
        Fail(SshErrorCode::CannotOpenChannel);
    CSshWireWriter pty;
    pty.AppendString(m_terminal.type);
    AppendSize(pty);
    pty.AppendString(std::string_view{});   // no terminal modes
    SendRequest("pty-req", true, pty.Bytes());
    m_step = Step::PtyRequested;
}

// Columns, rows, and the size in pixels, which is not given.
void CSsh2Channel::AppendSize(CSshWireWriter& writer) const
{
    writer.AppendUint32(m_terminal.columns);
    writer.AppendUint32(m_terminal.rows);
    writer.AppendUint32(0);
    writer.AppendUint32(0);
}

void CSsh2Channel::Resize(uint32_t columns, uint32_t rows)
{
    m_terminal.columns = columns;
    m_terminal.rows = rows;
    if (m_step != Step::PtyRequested && m_step != Step::Shell)
        return;
    CSshWireWriter size;
    AppendSize(size);
    SendRequest("window-change", false, size.Bytes());
}

void CSsh2Channel::OnPtyAnswer(uint8_t number)
{
    if (number != SSH_MSG_CHANNEL_SUCCESS)
        Fail(SshErrorCode::CannotOpenChannel);
    SendRequest("shell", false);
    m_step = Step::Shell;
    m_link.Emit({.kind = CSsh2Event::Kind::ShellReady});
    Flush();
}

void CSsh2Channel::OnWindowAdjust(std::span<const uint8_t> payload)
{
    const uint32_t added = Need(CSshWireReader(payload).ReadUint32());
    const uint32_t room = std::numeric_limits<uint32_t>::max() - m_remoteWindow;
    m_remoteWindow += std::min(added, room);
    Flush();
}

void CSsh2Channel::OnData(std::span<const uint8_t> payload, bool extended)
{
    CSshWireReader reader(payload);
    if (extended)
        Need(reader.ReadUint32());   // the data type: stderr
    const std::span<const uint8_t> data = Need(reader.ReadStringView());
    if (data.size() > m_localWindow)
        Fail(SshErrorCode::UnexpectedResponse);
    m_localWindow -= static_cast<uint32_t>(data.size());
    if (!extended && !data.empty()) {
        m_unconsumed += data.size();
        m_link.EmitData(data);
    }
    GiveBackWindow();
}

void CSsh2Channel::OnRequest(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload);
    const CByteBlock type = Need(reader.ReadString());
    const bool wantReply = Need(reader.ReadBoolean());
    if (type == CByteBlock(std::string_view("exit-status")))
        m_link.Emit({.kind = CSsh2Event::Kind::ExitStatus, .value = Need(reader.ReadUint32())});
    if (wantReply)
        SendSimple(SSH_MSG_CHANNEL_FAILURE);
}

void CSsh2Channel::OnClose()
{
    if (!m_closeSent)
        SendSimple(SSH_MSG_CHANNEL_CLOSE);
    m_closeSent = true;
    m_step = Step::Closed;
    m_queue.clear();
    m_link.Emit({.kind = CSsh2Event::Kind::ChannelClosed});
}

void CSsh2Channel::SendRequest(std::string_view type, bool wantReply, std::span<const uint8_t> details)
{
    CSshWireWriter request;
    request.AppendByte(SSH_MSG_CHANNEL_REQUEST);
    request.AppendUint32(m_remoteId);
    request.AppendString(type);
    request.AppendBoolean(wantReply);
    request.AppendRaw(details);
    m_link.SendMessage(request.Bytes());
}

void CSsh2Channel::SendSimple(uint8_t number)
{
    CSshWireWriter message;
    message.AppendByte(number);
    message.AppendUint32(m_remoteId);
    m_link.SendMessage(message.Bytes());
}

size_t CSsh2Channel::Send(std::span<const uint8_t> bytes)
{
    if (m_step == Step::Closed)
        return 0;
    const size_t taken = std::min(bytes.size(), kSendQueueLimit - m_queue.size());
    m_queue.insert(m_queue.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    Flush();
    return taken;
}

void CSsh2Channel::Flush()
{
    while (m_step == Step::Shell && !m_queue.empty() && m_remoteWindow > 0) {
        const uint32_t n = static_cast<uint32_t>(
            std::min<size_t>({m_queue.size(), m_remoteWindow, m_remoteMaxPacket, kMaxDataChunk}));
        const std::vector<uint8_t> chunk(m_queue.begin(), m_queue.begin() + n);
        m_queue.erase(m_queue.begin(), m_queue.begin() + n);
        m_remoteWindow -= n;
        CSshWireWriter data;
        data.AppendByte(SSH_MSG_CHANNEL_DATA);
        data.AppendUint32(m_remoteId);
        data.AppendString(chunk);
        m_link.SendMessage(data.Bytes());
    }
}

void CSsh2Channel::DataConsumed(size_t n)
{
    m_unconsumed -= std::min<uint64_t>(n, m_unconsumed);
    GiveBackWindow();
}

void CSsh2Channel::GiveBackWindow()
{
    const uint64_t inUse = m_localWindow + m_unconsumed;
    if (m_step != Step::Shell || inUse >= kAdjustBelow)
        return;
    const auto grant = static_cast<uint32_t>(kWindow - inUse);
    CSshWireWriter adjust;
    adjust.AppendByte(SSH_MSG_CHANNEL_WINDOW_ADJUST);
    adjust.AppendUint32(m_remoteId);
    adjust.AppendUint32(grant);
    m_link.SendMessage(adjust.Bytes());
    m_localWindow += grant;
}
