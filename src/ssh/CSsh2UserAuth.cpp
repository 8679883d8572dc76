#include "ssh/CSsh2UserAuth.h"

#include "ssh/CSshDssSignature.h"
#include "ssh/CSshError.h"
#include "ssh/SshMessages.h"
#include "ssh/SshWire.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kService = "ssh-userauth";
constexpr std::string_view kConnection = "ssh-connection";
constexpr std::string_view kPassword = "password";
constexpr std::string_view kPublicKey = "publickey";
constexpr std::string_view kKeyAlgorithm = "ssh-dss";

static_assert(static_cast<int>(KeyLoadFailure::ConnectionAborted) == static_cast<int>(SshErrorCode::ConnectionAborted));
static_assert(static_cast<int>(KeyLoadFailure::CannotLoadKeys) == static_cast<int>(SshErrorCode::CannotLoadKeys));

void Fail(SshErrorCode code)
{
    throw CSshError(code);
}

std::string Text(const CByteBlock& block)
{
    return {reinterpret_cast<const char*>(block.Data()), block.Length()};
}

bool Offers(const std::vector<std::string>& methods, std::string_view method)
{
    return std::ranges::find(methods, method) != methods.end();
}

} // namespace

CSsh2UserAuth::CSsh2UserAuth(ISsh2Link& link, CryptoPP::RandomNumberGenerator& random, std::string user,
                             std::string password)
    : m_link(link), m_random(random), m_user(std::move(user)), m_password(std::move(password))
{
}

void CSsh2UserAuth::Start(const CByteBlock& sessionId)
{
    m_sessionId = sessionId;
    CSshWireWriter request;
    request.AppendByte(SSH_MSG_SERVICE_REQUEST);
    request.AppendString(kService);
    m_link.SendMessage(request.Bytes());
    m_step = Step::ServiceRequested;
}

void CSsh2UserAuth::OnServiceAccept()
{
    if (m_step != Step::ServiceRequested)
        Fail(SshErrorCode::UnexpectedResponse);
    m_link.Emit({.kind = CSsh2Event::Kind::ServiceAccepted});
    RequestLogIn();
}

void CSsh2UserAuth::RequestLogIn()
{
    if (m_user.empty() || m_password.empty()) {
        m_step = Step::AwaitingCredentials;
        m_link.Emit({.kind = CSsh2Event::Kind::CredentialsNeeded, .retry = m_failed});
        return;
    }
    SendPasswordRequest(false, m_password);
    m_step = Step::PasswordSent;
}

void CSsh2UserAuth::SendPasswordRequest(bool change, const std::string& password, const std::string& newPassword)
{
    CSshWireWriter request;
    request.AppendByte(SSH_MSG_USERAUTH_REQUEST);
    request.AppendString(m_user);
    request.AppendString(kConnection);
    request.AppendString(kPassword);
    request.AppendBoolean(change);
    request.AppendString(password);
    if (change)
        request.AppendString(newPassword);
    m_link.SendMessage(request.Bytes());
}

void CSsh2UserAuth::StoreLogIn(const std::string& password)
{
    m_link.Emit({.kind = CSsh2Event::Kind::StoreLogin, .user = m_user, .secret = password});
}

void CSsh2UserAuth::SupplyLogin(const SshLogin& login)
{
    if (m_step != Step::AwaitingCredentials)
        return;
    m_user = login.user;
    if (login.usePublicKey) {
        m_step = Step::AwaitingUserKey;
        m_link.Emit({.kind = CSsh2Event::Kind::UserKeyNeeded, .user = m_user, .secret = login.password});
        return;
    }
    m_password = login.password;
    SendPasswordRequest(false, m_password);
    StoreLogIn(m_password);
    m_step = Step::PasswordSent;
}

void CSsh2UserAuth::SupplyUserKey(const AuthenticationKey& key)
{
    if (m_step != Step::AwaitingUserKey)
        return;
    if (!key.keys)
        Fail(static_cast<SshErrorCode>(key.failure));
    CSshWireWriter request;
    request.AppendByte(SSH_MSG_USERAUTH_REQUEST);
    request.AppendString(m_user);
    request.AppendString(kConnection);
    request.AppendString(kPublicKey);
    request.AppendBoolean(true);
    request.AppendString(kKeyAlgorithm);
    request.AppendString(key.keys->publicBlob);
    CSshWireWriter signedData;
    signedData.AppendString(m_sessionId);
    signedData.AppendRaw(request.Bytes());
    const std::optional<std::vector<uint8_t>> signature =
        CSshDssSignature::Sign(key.keys->privateBlob.Bytes(), signedData.Bytes(), m_random);
    if (!signature)
        Fail(SshErrorCode::CannotLoadKeys);
    request.AppendString(*signature);
    m_link.SendMessage(request.Bytes());
    m_step = Step::KeySent;
}

void CSsh2UserAuth::SupplyPasswordChange(std::string oldPassword, std::string newPassword)
{
    if (m_step != Step::AwaitingChange)
        return;
    SendPasswordRequest(true, oldPassword, newPassword);
    m_password = std::move(newPassword);
    StoreLogIn(m_password);
    m_step = Step::ChangeSent;
}

bool CSsh2UserAuth::OnMessage(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload);
    const uint8_t number = *reader.ReadByte();
    if (number == SSH_MSG_USERAUTH_BANNER) {
        const std::optional<CByteBlock> text = reader.ReadString();
        if (!text)
            Fail(SshErrorCode::UnexpectedResponse);
        m_link.Emit({.kind = CSsh2Event::Kind::Banner, .text = Text(*text)});
        return false;
    }
    if (m_step != Step::PasswordSent && m_step != Step::KeySent && m_step != Step::ChangeSent)
        Fail(SshErrorCode::UnexpectedResponse);
    switch (number) {
    case SSH_MSG_USERAUTH_SUCCESS:
        m_step = Step::Done;
        m_link.Emit({.kind = CSsh2Event::Kind::Authenticated});
        return true;
    case SSH_MSG_USERAUTH_FAILURE:
        OnFailure(payload);
        return false;
    case SSH_MSG_USERAUTH_PASSWD_CHANGEREQ:
        // The same number answers a public-key query, which is never sent.
        if (m_step == Step::KeySent)
            Fail(SshErrorCode::UnexpectedResponse);
        OnChangeRequest(payload);
        return false;
    default:
        Fail(SshErrorCode::UnexpectedResponse);
    }
    return false;
}

void CSsh2UserAuth::OnFailure(std::span<const uint8_t> payload)
{
    m_password.clear();
    m_link.Emit({.kind = CSsh2Event::Kind::StoreLogin});
    CSshWireReader reader(payload.subspan(1));
    const std::optional<std::vector<std::string>> methods = reader.ReadNameList();
    const std::optional<bool> partial = reader.ReadBoolean();
    if (!methods || !partial)
        Fail(SshErrorCode::UnexpectedResponse);
    if (!Offers(*methods, kPassword) && !Offers(*methods, kPublicKey))
        Fail(SshErrorCode::AuthenticationFailed);
    const bool changeRefused = m_step == Step::ChangeSent && !*partial;
    m_failed = true;
    if (changeRefused)
        AskForChange(kChangeRetryPrompt, true);
    else
        RequestLogIn();
}

void CSsh2UserAuth::OnChangeRequest(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload.subspan(1));
    const std::optional<CByteBlock> prompt = reader.ReadString();
    if (!prompt || !reader.ReadString())
        Fail(SshErrorCode::UnexpectedResponse);
    AskForChange(Text(*prompt), m_step == Step::ChangeSent);
}

void CSsh2UserAuth::AskForChange(std::string prompt, bool retry)
{
    m_step = Step::AwaitingChange;
    m_link.Emit(
        {.kind = CSsh2Event::Kind::PasswordChangeNeeded, .text = std::move(prompt), .user = m_user, .retry = retry});
}
