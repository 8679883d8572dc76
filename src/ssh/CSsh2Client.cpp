#include "ssh/CSsh2Client.h"

#include "ssh/CSshUserKey.h"
#include "ssh/SshMessages.h"
#include "ssh/SshWire.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string Text(const CByteBlock& block)
{
    return {reinterpret_cast<const char*>(block.Data()), block.Length()};
}

// The messages of the key exchange itself, which alone may come during a strict one.
bool IsKeyExchangeMessage(uint8_t number)
{
    return number == SSH_MSG_DISCONNECT || number == SSH_MSG_KEXINIT || number == SSH_MSG_NEWKEYS ||
           (number >= SSH_MSG_KEX_FIRST && number <= SSH_MSG_KEX_LAST);
}

} // namespace

std::array<CSsh2Client::Handler, 256> CSsh2Client::MakeHandlers()
{
    struct Route {
        uint8_t first;
        uint8_t last;
        Handler handler;
    };
    const Route routes[] = {
        {SSH_MSG_DISCONNECT, SSH_MSG_DISCONNECT, &CSsh2Client::OnDisconnect},
        {SSH_MSG_IGNORE, SSH_MSG_DEBUG, &CSsh2Client::OnIgnore},   // IGNORE, UNIMPLEMENTED, DEBUG
        {SSH_MSG_SERVICE_ACCEPT, SSH_MSG_SERVICE_ACCEPT, &CSsh2Client::OnServiceAccept},
        {SSH_MSG_EXT_INFO, SSH_MSG_EXT_INFO, &CSsh2Client::OnExtInfo},
        {SSH_MSG_KEXINIT, SSH_MSG_KEXINIT, &CSsh2Client::OnKexInit},
        {SSH_MSG_NEWKEYS, SSH_MSG_NEWKEYS, &CSsh2Client::OnNewKeys},
        {SSH_MSG_KEX_FIRST, SSH_MSG_KEX_LAST, &CSsh2Client::OnKexMethod},
        {SSH_MSG_USERAUTH_REQUEST, SSH_MSG_USERAUTH_LAST, &CSsh2Client::OnUserAuth},
        {SSH_MSG_GLOBAL_REQUEST, SSH_MSG_GLOBAL_REQUEST, &CSsh2Client::OnGlobalRequest},
        {SSH_MSG_CHANNEL_OPEN, SSH_MSG_CHANNEL_LAST, &CSsh2Client::OnChannel},
    };
    std::array<Handler, 256> handlers;
    handlers.fill(&CSsh2Client::OnUnknown);
    for (const Route& route : routes)
        for (unsigned number = route.first; number <= route.last; ++number)
            handlers[number] = route.handler;
    return handlers;
}

const std::array<CSsh2Client::Handler, 256> CSsh2Client::kHandlers = CSsh2Client::MakeHandlers();

CSsh2Client::CSsh2Client(Options options)
    : m_options(std::move(options)),
      m_packet(m_random),
      m_kex(m_packet, *this, m_random),
      m_auth(*this, m_options.user, m_options.password),
      m_channel(*this, m_options.terminal)
{
}

// ---------------------------------------------------------------------------------------
// The owner's calls

void CSsh2Client::Receive(std::span<const uint8_t> bytes)
{
    Guarded([&] {
        size_t used = 0;
        while (used < bytes.size() && m_state != State::Ended) {
            if (m_state == State::Identification) {
                used += ReceiveIdentification(bytes.subspan(used));
                continue;
            }
            used += m_packet.Receive(bytes.subspan(used));
            if (m_packet.Complete())
                Dispatch(m_packet.Payload());
        }
    });
}

std::vector<uint8_t> CSsh2Client::TakeOutput()
{
    std::vector<uint8_t> output;
    output.swap(m_output);
    return output;
}

std::optional<CSsh2Event> CSsh2Client::NextEvent()
{
    if (m_events.empty())
        return std::nullopt;
    CSsh2Event event = std::move(m_events.front());
    m_events.pop_front();
    return event;
}

void CSsh2Client::AnswerHostKey(bool accept)
{
    Guarded([&] {
        if (m_kex.AnswerHostKey(accept))
            OnKeyExchangeCompleted();
        SendHeld();
    });
}

void CSsh2Client::SupplyLogin(const SshLogin& login)
{
    Guarded([&] { m_auth.SupplyLogin(login); });
}

void CSsh2Client::SupplyUserKeys(SshSigningKeys keys, KeyLoadFailure failure)
{
    Guarded([&] { m_auth.SupplyUserKeys(std::move(keys), failure); });
}

void CSsh2Client::SupplyUserKey(const AuthenticationKey& key, SshSigningKeys offeredFirst,
                                SshSigningKeys offeredAfter)
{
    SshSigningKeys keys = std::move(offeredFirst);
    if (key.keys)
        if (std::optional<CSshUserKey> stored = CSshUserKey::FromPrivateBlob(key.keys->privateBlob.Bytes()))
            keys.push_back(std::make_unique<CSshUserKey>(std::move(*stored)));
    std::ranges::move(offeredAfter, std::back_inserter(keys));
    SupplyUserKeys(std::move(keys), key.failure);
}

void CSsh2Client::SupplySignature(const std::optional<CByteBlock>& signature)
{
    Guarded([&] { m_auth.SupplySignature(signature); });
}

void CSsh2Client::SupplyInfoResponse(const std::vector<std::string>& answers)
{
    Guarded([&] { m_auth.SupplyInfoResponse(answers); });
}

void CSsh2Client::SupplyPasswordChange(std::string oldPassword, std::string newPassword)
{
    Guarded([&] { m_auth.SupplyPasswordChange(std::move(oldPassword), std::move(newPassword)); });
}

void CSsh2Client::Cancel()
{
    Guarded([] { throw CSshError(SshErrorCode::ConnectionAborted); });
}

size_t CSsh2Client::SendData(std::span<const uint8_t> bytes)
{
    size_t taken = 0;
    Guarded([&] { taken = m_channel.Send(bytes); });
    return taken;
}

void CSsh2Client::DataConsumed(size_t n)
{
    Guarded([&] { m_channel.DataConsumed(n); });
}

void CSsh2Client::ResizeTerminal(uint32_t columns, uint32_t rows)
{
    Guarded([&] { m_channel.Resize(columns, rows); });
}

// ---------------------------------------------------------------------------------------
// Plumbing

void CSsh2Client::Guarded(const std::function<void()>& step)
{
    if (m_state == State::Ended)
        return;
    try {
        step();
    } catch (const CSshError& error) {
        End(SshErrorMessage(error.Code()), error.Code());
    } catch (const CryptoPP::Exception&) {
        End(SshErrorMessage(SshErrorCode::Internal), SshErrorCode::Internal);
    }
}

void CSsh2Client::End(std::string text, std::optional<SshErrorCode> code)
{
    m_state = State::Ended;
    m_held.clear();
    Emit({.kind = CSsh2Event::Kind::Ended, .text = std::move(text), .code = code});
}

void CSsh2Client::SendMessage(std::span<const uint8_t> payload)
{
    if (m_kex.HoldsOutgoing() && !MaySendDuringKeyExchange(payload[0])) {
        m_held.emplace_back(payload.begin(), payload.end());
        return;
    }
    m_packet.Send(payload, m_output);
}

void CSsh2Client::SendHeld()
{
    while (!m_held.empty() && !m_kex.HoldsOutgoing()) {
        m_packet.Send(m_held.front(), m_output);
        m_held.pop_front();
    }
}

void CSsh2Client::Emit(CSsh2Event event)
{
    m_events.push_back(std::move(event));
}

void CSsh2Client::EmitData(std::span<const uint8_t> bytes)
{
    if (m_events.empty() || m_events.back().kind != CSsh2Event::Kind::Data) {
        m_events.push_back({.kind = CSsh2Event::Kind::Data, .bytes = {bytes.begin(), bytes.end()}});
        return;
    }
    // A second packet means a large read: room for its others, so that appending them seldom
    // moves what came first (a lone packet, such as typed echo, takes only its own size).
    constexpr size_t kDataReserve = 65536;
    std::vector<uint8_t>& data = m_events.back().bytes;
    if (data.capacity() < kDataReserve)
        data.reserve(kDataReserve);
    data.insert(data.end(), bytes.begin(), bytes.end());
}

void CSsh2Client::Require(bool condition)
{
    if (!condition)
        throw CSshError(SshErrorCode::UnexpectedResponse);
}

size_t CSsh2Client::ReceiveIdentification(std::span<const uint8_t> bytes)
{
    CSsh2Identification::Result result;
    const size_t used = m_identification.Receive(bytes, result);
    if (result == CSsh2Identification::Result::Refused) {
        End(m_identification.Failure());
    } else if (result == CSsh2Identification::Result::Accepted) {
        m_kex.SetVersions(m_options.clientVersion, m_identification.ServerVersion());
        m_output.insert(m_output.end(), m_options.clientVersion.begin(), m_options.clientVersion.end());
        m_output.insert(m_output.end(), kLineEnd.begin(), kLineEnd.end());
        m_state = State::KeyExchange;
    }
    return used;
}

void CSsh2Client::Dispatch(std::span<const uint8_t> payload)
{
    Require(!m_kex.StrictInitialExchange() || IsKeyExchangeMessage(payload[0]));
    (this->*kHandlers[payload[0]])(payload);
}

// ---------------------------------------------------------------------------------------
// Handlers

void CSsh2Client::OnDisconnect(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload.subspan(1));
    const std::optional<uint32_t> reason = reader.ReadUint32();
    const std::optional<CByteBlock> description = reader.ReadString();
    Require(reason && description);
    char text[512];
    std::snprintf(text, sizeof text, "Disconnecting...\nError code = %u, text = %s", *reason, Text(*description).c_str());
    End(text);
}

void CSsh2Client::OnIgnore(std::span<const uint8_t>) {}

void CSsh2Client::OnUnknown(std::span<const uint8_t>)
{
    CSshWireWriter reply;
    reply.AppendByte(SSH_MSG_UNIMPLEMENTED);
    reply.AppendUint32(m_packet.PayloadSequence());
    SendMessage(reply.Bytes());
}

void CSsh2Client::OnServiceAccept(std::span<const uint8_t>)
{
    Require(m_state == State::Authentication);
    m_auth.OnServiceAccept();
}

void CSsh2Client::OnExtInfo(std::span<const uint8_t> payload)
{
    Require(m_kex.KeyedIncoming());
    CSshWireReader reader(payload.subspan(1));
    const std::optional<uint32_t> count = reader.ReadUint32();
    Require(count.has_value());
    for (uint32_t i = 0; i < *count; ++i) {
        const std::optional<CByteBlock> name = reader.ReadString();
        const std::optional<CByteBlock> value = reader.ReadString();
        Require(name && value);
        if (*name != CByteBlock(std::string_view("server-sig-algs")))
            continue;
        CSshWireWriter list;
        list.AppendString(*value);
        CSshWireReader names(list.Bytes());
        std::optional<std::vector<std::string>> algorithms = names.ReadNameList();
        Require(algorithms.has_value());
        m_auth.SetServerSignatureAlgorithms(std::move(*algorithms));
    }
}

void CSsh2Client::OnKexInit(std::span<const uint8_t> payload)
{
    m_kex.OnKexInit(payload);
}

void CSsh2Client::OnNewKeys(std::span<const uint8_t>)
{
    if (m_kex.OnNewKeys())
        OnKeyExchangeCompleted();
}

void CSsh2Client::OnKeyExchangeCompleted()
{
    Emit({.kind = CSsh2Event::Kind::KeyExchanged});
    if (m_state == State::KeyExchange) {
        m_state = State::Authentication;
        m_auth.Start(m_kex.SessionId());
    }
}

void CSsh2Client::OnKexMethod(std::span<const uint8_t> payload)
{
    m_kex.OnMethodMessage(payload);
}

void CSsh2Client::OnUserAuth(std::span<const uint8_t> payload)
{
    Require(m_state == State::Authentication);
    if (m_auth.OnMessage(payload)) {
        m_state = State::Connection;
        m_channel.Open();
    }
}

void CSsh2Client::OnGlobalRequest(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload.subspan(1));
    const bool named = reader.ReadString().has_value();
    const std::optional<bool> wantReply = reader.ReadBoolean();
    Require(named && wantReply);
    if (*wantReply) {
        const uint8_t failure[] = {SSH_MSG_REQUEST_FAILURE};
        SendMessage(failure);
    }
}

void CSsh2Client::OnChannel(std::span<const uint8_t> payload)
{
    Require(m_state == State::Connection);
    m_channel.OnMessage(payload);
}
