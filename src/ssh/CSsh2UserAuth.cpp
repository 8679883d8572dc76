/*
 * Drives SSH user authentication as a state machine held in m_step. Start sends the service
 * request, and OnServiceAccept either asks the owner for a log-in or sends a "none" request. Every
 * server answer enters through OnMessage, which hands it to OnFailure, AskForSignature,
 * OnInfoRequest or OnChangeRequest. Each step that needs the owner emits an event through m_link
 * and parks in an Awaiting step; the matching Supply method resumes only from that step and
 * ignores calls at other times. ChooseMethod picks the next method from the list in the server's
 * last FAILURE. Protocol violations throw CSshError through Fail.
 */
#include "ssh/CSsh2UserAuth.h"

#include "ssh/CSshError.h"
#include "ssh/CSshUserKey.h"
#include "ssh/SshMessages.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kService = "ssh-userauth";
constexpr std::string_view kConnection = "ssh-connection";
constexpr std::string_view kNone = "none";
constexpr std::string_view kPassword = "password";
constexpr std::string_view kPublicKey = "publickey";
constexpr std::string_view kKeyboardInteractive = "keyboard-interactive";
constexpr std::string_view kRsaKey = "ssh-rsa";
// The RSA signature algorithms, best first, that a server's list may name.
constexpr std::string_view kRsaSha2Signatures[] = {"rsa-sha2-512", "rsa-sha2-256"};

// SupplyUserKeys casts a KeyLoadFailure straight to an SshErrorCode, so these values must stay
// equal in both enums.
static_assert(static_cast<int>(KeyLoadFailure::ConnectionAborted) == static_cast<int>(SshErrorCode::ConnectionAborted));
static_assert(static_cast<int>(KeyLoadFailure::CannotLoadKeys) == static_cast<int>(SshErrorCode::CannotLoadKeys));

void Fail(SshErrorCode code)
{
    throw CSshError(code);
}

// Copies the block's bytes one to one; the length comes from the block, so embedded zero bytes are
// kept.
std::string Text(const CByteBlock& block)
{
    return {reinterpret_cast<const char*>(block.Data()), block.Length()};
}

// A truncated or malformed string field throws UnexpectedResponse instead of yielding an empty
// string, so callers never go on with partial input.
std::string ReadText(CSshWireReader& reader)
{
    const std::optional<CByteBlock> text = reader.ReadString();
    if (!text)
        Fail(SshErrorCode::UnexpectedResponse);
    return Text(*text);
}

bool Contains(const std::vector<std::string>& names, std::string_view name)
{
    return std::ranges::find(names, name) != names.end();
}

// A lone hidden prompt: what a password log-in asks for.
bool AsksForPassword(const InfoRequest& request)
{
    return request.prompts.size() == 1 && !request.prompts[0].echo;
}

} // namespace

CSsh2UserAuth::CSsh2UserAuth(ISsh2Link& link, std::string user, std::string password)
    : m_link(link), m_user(std::move(user)), m_password(std::move(password))
{
}

// Must come before the other calls: the stored session identifier is prefixed to the data every
// public-key signature covers, and ServiceRequested is the only step OnServiceAccept accepts.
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
    // With no user from construction there is nothing to put in a "none" request, so the owner is
    // asked first; SupplyLogin then sends "none" itself because m_methods is still empty.
    if (m_user.empty())
        AskForCredentials();
    else
        SendNone();
}

// Every USERAUTH_REQUEST starts with these four fields, and callers append their method's fields
// to the returned writer. The user is read at call time, so a log-in supplied later changes it.
CSshWireWriter CSsh2UserAuth::RequestHeader(std::string_view method) const
{
    CSshWireWriter request;
    request.AppendByte(SSH_MSG_USERAUTH_REQUEST);
    request.AppendString(m_user);
    request.AppendString(kConnection);
    request.AppendString(method);
    return request;
}

// StoreLogin with no user and no secret tells the owner to drop the stored log-in; the password is
// cleared here too so ChooseMethod cannot send it again.
void CSsh2UserAuth::ForgetLogIn()
{
    m_password.clear();
    m_link.Emit({.kind = CSsh2Event::Kind::StoreLogin});
}

void CSsh2UserAuth::AskForCredentials()
{
    // After a refusal the stored log-in is known to be wrong, so it is dropped before asking;
    // retry carries the same flag so the owner can tell a first request from a repeat.
    if (m_failed)
        ForgetLogIn();
    m_step = Step::AwaitingCredentials;
    m_link.Emit({.kind = CSsh2Event::Kind::CredentialsNeeded, .retry = m_failed});
}

void CSsh2UserAuth::SendNone()
{
    m_link.SendMessage(RequestHeader(kNone).Bytes());
    m_step = Step::NoneSent;
}

// False for every method until the server's first FAILURE has been read.
bool CSsh2UserAuth::Offers(std::string_view method) const
{
    return m_methods && Contains(*m_methods, method);
}

// The user's choice first; keyboard-interactive stands in for a password the server does not
// take as such.
void CSsh2UserAuth::ChooseMethod()
{
    // Example: the user chose a password and the server lists "publickey,keyboard-interactive".
    // The first branch fails (no public key chosen) and so does the second (no "password"). The
    // third starts keyboard-interactive while fewer than kMaxKeyboardInteractiveAttempts were
    // made; after the last refused attempt the fourth branch asks for a new log-in.
    if (m_usePublicKey && Offers(kPublicKey) && MoreKeysToOffer())
        StartPublicKey();
    else if (!m_usePublicKey && Offers(kPassword) && !m_password.empty())
        SendPasswordRequest(false, m_password);
    else if (Offers(kKeyboardInteractive) && !Offers(kPassword) &&
             m_keyboardAttempts < kMaxKeyboardInteractiveAttempts)
        StartKeyboardInteractive();
    else if (Offers(kPassword) || Offers(kPublicKey) || Offers(kKeyboardInteractive))
        AskForCredentials();
    else
        Fail(SshErrorCode::AuthenticationFailed);
}

// For a public-key log-in the password field carries the key passphrase, so only one of m_password
// and m_passphrase is set. Loaded keys and the keyboard-interactive count belonged to the previous
// log-in and are reset.
void CSsh2UserAuth::SupplyLogin(const SshLogin& login)
{
    if (m_step != Step::AwaitingCredentials)
        return;
    m_user = login.user;
    m_usePublicKey = login.usePublicKey;
    m_password = login.usePublicKey ? std::string() : login.password;
    m_passphrase = login.usePublicKey ? login.password : std::string();
    m_keys.reset();
    m_keyboardAttempts = 0;
    // Only password log-ins are handed over for storing, before the server has judged them; a
    // refusal clears them again through ForgetLogIn.
    if (!m_usePublicKey)
        StoreLogIn(m_password);
    // Without a method list the "none" request comes first, and its FAILURE then runs
    // ChooseMethod.
    if (!m_methods)
        SendNone();
    else
        ChooseMethod();
}

// ---------------------------------------------------------------------------------------
// "publickey"

// Keys not loaded yet count as more to offer.
bool CSsh2UserAuth::MoreKeysToOffer()
{
    return !m_keys || m_keyIndex < m_keys->size();
}

void CSsh2UserAuth::StartPublicKey()
{
    // Keys stay loaded across refusals within one log-in, so later offers go straight to the next
    // key. Only the first offer asks the owner to load them, passing the passphrase.
    if (m_keys) {
        OfferKey();
        return;
    }
    m_step = Step::AwaitingUserKeys;
    m_link.Emit({.kind = CSsh2Event::Kind::UserKeyNeeded, .user = m_user, .secret = m_passphrase});
}

void CSsh2UserAuth::SupplyUserKeys(SshSigningKeys keys, KeyLoadFailure failure)
{
    if (m_step != Step::AwaitingUserKeys)
        return;
    // An empty set means nothing could be loaded; the owner's failure code becomes the
    // connection's error.
    if (keys.empty())
        Fail(static_cast<SshErrorCode>(failure));
    m_keys = WithoutRepeats(std::move(keys));
    m_keyIndex = 0;
    OfferKey();
}

// A key that came from two sources (the agent holds a key file's key) is offered once: the
// server counts every offer against its limit of attempts.
SshSigningKeys CSsh2UserAuth::WithoutRepeats(SshSigningKeys keys)
{
    SshSigningKeys kept;
    // Compares public blobs pairwise and keeps the first of two equal keys, so the source listed
    // first wins.
    for (std::unique_ptr<ISshSigningKey>& key : keys)
        if (std::ranges::none_of(kept, [&](const auto& k) { return k->PublicBlob() == key->PublicBlob(); }))
            kept.push_back(std::move(key));
    return kept;
}

// An RSA key: the SHA-2 algorithms the server lists, best first (a server may list one that its
// configuration then refuses), else "ssh-rsa". Any other key: its own type.
std::vector<std::string> CSsh2UserAuth::SignatureAlgorithms(const std::string& keyType) const
{
    std::vector<std::string> names;
    // Example: with server names "ssh-ed25519,rsa-sha2-256", an "ssh-rsa" key gets
    // {"rsa-sha2-256"}. With no server list it gets {"ssh-rsa"}, and an "ssh-ed25519" key gets
    // {"ssh-ed25519"}.
    if (keyType == kRsaKey && m_serverSignatures)
        for (std::string_view name : kRsaSha2Signatures)
            if (Contains(*m_serverSignatures, name))
                names.emplace_back(name);
    if (names.empty())
        names.push_back(keyType);
    return names;
}

void CSsh2UserAuth::OfferKey()
{
    // m_keyIndex must be inside m_keys; ChooseMethod's MoreKeysToOffer check, OnFailure's check
    // and SupplyUserKeys' reset to a non-empty set come before every call.
    m_keyAlgorithms = SignatureAlgorithms((*m_keys)[m_keyIndex]->KeyType());
    QueryKey();
}

// The key is offered with the first algorithm left, without a signature; it signs only once
// the server has accepted it.
void CSsh2UserAuth::QueryKey()
{
    const ISshSigningKey& key = *(*m_keys)[m_keyIndex];
    CSshWireWriter query = RequestHeader(kPublicKey);
    query.AppendBoolean(false);
    query.AppendString(m_keyAlgorithms.front());
    query.AppendString(key.PublicBlob());
    m_link.SendMessage(query.Bytes());
    // OnFailure uses KeyQueried to tell a refused query, which may try the next algorithm, from a
    // refused signature.
    m_step = Step::KeyQueried;
}

// PK_OK: string algorithm, string the key blob, both as offered. The request to sign is the
// session identifier, then the request itself.
void CSsh2UserAuth::AskForSignature(std::span<const uint8_t> payload)
{
    const ISshSigningKey& key = *(*m_keys)[m_keyIndex];
    const CByteBlock& blob = key.PublicBlob();
    const std::string& keyAlgorithm = m_keyAlgorithms.front();
    // Skips the message number, which OnMessage has already read.
    CSshWireReader reader(payload.subspan(1));
    const std::optional<CByteBlock> algorithm = reader.ReadString();
    const std::optional<CByteBlock> accepted = reader.ReadString();
    // A PK_OK naming another algorithm or key than the one just queried is a protocol error, not a
    // refusal.
    if (!algorithm || Text(*algorithm) != keyAlgorithm || !accepted || *accepted != blob)
        Fail(SshErrorCode::UnexpectedResponse);
    // The request is kept whole in m_signedRequest without its signature field, and
    // SupplySignature appends that field; so the bytes that are signed and the bytes that are sent
    // share one prefix.
    m_signedRequest = RequestHeader(kPublicKey);
    m_signedRequest.AppendBoolean(true);
    m_signedRequest.AppendString(keyAlgorithm);
    m_signedRequest.AppendString(blob);
    CSshWireWriter signedData;
    signedData.AppendString(m_sessionId);
    signedData.AppendRaw(m_signedRequest.Bytes());
    m_step = Step::AwaitingSignature;
    // The key pointer stays valid only while m_keys is unchanged; the owner answers through
    // SupplySignature.
    m_link.Emit({.kind = CSsh2Event::Kind::SignatureNeeded,
                 .text = keyAlgorithm,
                 .bytes = {signedData.Bytes().begin(), signedData.Bytes().end()},
                 .key = &key});
}

void CSsh2UserAuth::SupplySignature(const std::optional<CByteBlock>& signature)
{
    if (m_step != Step::AwaitingSignature)
        return;
    // A missing signature ends the connection instead of trying another key.
    if (!signature)
        Fail(SshErrorCode::CannotLoadKeys);
    m_signedRequest.AppendString(*signature);
    m_link.SendMessage(m_signedRequest.Bytes());
    m_step = Step::KeySigned;
}

// ---------------------------------------------------------------------------------------
// "keyboard-interactive"

void CSsh2UserAuth::StartKeyboardInteractive()
{
    // Counted per log-in; ChooseMethod starts no attempt past kMaxKeyboardInteractiveAttempts, and
    // SupplyLogin or a partial success resets the count.
    ++m_keyboardAttempts;
    m_infoRequests = 0;
    // The password typed for this log-in answers the server's first password prompt.
    m_promptPassword = m_keyboardAttempts == 1 ? m_password : std::string();
    CSshWireWriter request = RequestHeader(kKeyboardInteractive);
    request.AppendString(std::string_view{});   // language tag
    request.AppendString(std::string_view{});   // submethods
    m_link.SendMessage(request.Bytes());
    m_step = Step::InfoExchange;
}

// INFO_REQUEST: string name, string instruction, string language, int count, then count
// times string prompt and boolean echo.
void CSsh2UserAuth::OnInfoRequest(std::span<const uint8_t> payload)
{
    // Counted per attempt, so a server cannot keep prompting forever.
    if (++m_infoRequests > kMaxInfoRequests)
        Fail(SshErrorCode::AuthenticationFailed);
    CSshWireReader reader(payload.subspan(1));
    InfoRequest request{.name = ReadText(reader), .instruction = ReadText(reader), .prompts = {}};
    // The language tag is read and dropped.
    ReadText(reader);
    const std::optional<uint32_t> count = reader.ReadUint32();
    // Each prompt takes at least 5 bytes, which bounds the count before anything is kept.
    if (!count || *count > reader.Remaining() / 5)
        Fail(SshErrorCode::UnexpectedResponse);
    for (uint32_t i = 0; i < *count; ++i) {
        std::string text = ReadText(reader);
        const std::optional<bool> echo = reader.ReadBoolean();
        if (!echo)
            Fail(SshErrorCode::UnexpectedResponse);
        request.prompts.push_back({std::move(text), *echo});
    }
    // Example: a request with no prompts gets an empty response at once. One hidden prompt in the
    // first attempt gets the log-in password, which std::exchange empties so a repeated prompt
    // goes to the owner. Anything else waits in AwaitingInfoAnswers.
    if (request.prompts.empty()) {
        SendInfoResponse({});
    } else if (AsksForPassword(request) && !m_promptPassword.empty()) {
        SendInfoResponse({std::exchange(m_promptPassword, {})});
    } else {
        // Kept so SupplyInfoResponse can check the number of answers.
        m_infoRequest = request;
        m_step = Step::AwaitingInfoAnswers;
        m_link.Emit({.kind = CSsh2Event::Kind::InfoRequestNeeded, .user = m_user, .info = std::move(request)});
    }
}

void CSsh2UserAuth::SupplyInfoResponse(const std::vector<std::string>& answers)
{
    if (m_step != Step::AwaitingInfoAnswers)
        return;
    if (answers.size() != m_infoRequest.prompts.size())
        Fail(SshErrorCode::ConnectionAborted);
    SendInfoResponse(answers);
}

void CSsh2UserAuth::SendInfoResponse(const std::vector<std::string>& answers)
{
    CSshWireWriter response;
    response.AppendByte(SSH_MSG_USERAUTH_INFO_RESPONSE);
    response.AppendUint32(static_cast<uint32_t>(answers.size()));
    for (const std::string& answer : answers)
        response.AppendString(answer);
    m_link.SendMessage(response.Bytes());
    // The server may answer with another INFO_REQUEST, SUCCESS or FAILURE.
    m_step = Step::InfoExchange;
}

// ---------------------------------------------------------------------------------------
// "password"

void CSsh2UserAuth::SendPasswordRequest(bool change, const std::string& password, const std::string& newPassword)
{
    CSshWireWriter request = RequestHeader(kPassword);
    request.AppendBoolean(change);
    request.AppendString(password);
    if (change)
        request.AppendString(newPassword);
    m_link.SendMessage(request.Bytes());
    // OnFailure tells them apart: a refused change asks for the change again, a refused password
    // asks for a new log-in.
    m_step = change ? Step::ChangeSent : Step::PasswordSent;
}

void CSsh2UserAuth::StoreLogIn(const std::string& password)
{
    m_link.Emit({.kind = CSsh2Event::Kind::StoreLogin, .user = m_user, .secret = password});
}

void CSsh2UserAuth::SupplyPasswordChange(std::string oldPassword, std::string newPassword)
{
    if (m_step != Step::AwaitingChange)
        return;
    // The new password becomes the remembered and stored log-in once the request is sent, before
    // the server answers; a refused change clears it through ForgetLogIn.
    SendPasswordRequest(true, oldPassword, newPassword);
    m_password = std::move(newPassword);
    StoreLogIn(m_password);
}

// ---------------------------------------------------------------------------------------
// The server's answers

bool CSsh2UserAuth::OnMessage(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload);
    // The payload must hold at least the message number byte.
    const uint8_t number = *reader.ReadByte();
    // Banners are taken in any step, before the step check, and never end authentication.
    if (number == SSH_MSG_USERAUTH_BANNER) {
        m_link.Emit({.kind = CSsh2Event::Kind::Banner, .text = ReadText(reader)});
        return false;
    }
    // Only a step that sent a request may receive an answer; any answer while waiting for the
    // owner, or after Done, is unexpected.
    const Step steps[] = {Step::NoneSent, Step::KeyQueried, Step::KeySigned, Step::InfoExchange, Step::PasswordSent,
                          Step::ChangeSent};
    if (std::ranges::find(steps, m_step) == std::end(steps))
        Fail(SshErrorCode::UnexpectedResponse);
    switch (number) {
    case SSH_MSG_USERAUTH_SUCCESS:
        m_step = Step::Done;
        m_link.Emit({.kind = CSsh2Event::Kind::Authenticated});
        return true;
    case SSH_MSG_USERAUTH_FAILURE:
        OnFailure(payload);
        return false;
    case SSH_MSG_USERAUTH_PK_OK:
        // One number, three meanings: the answer to what was sent decides.
        if (m_step == Step::KeyQueried)
            AskForSignature(payload);
        else if (m_step == Step::InfoExchange)
            OnInfoRequest(payload);
        else if (m_step == Step::PasswordSent || m_step == Step::ChangeSent)
            OnChangeRequest(payload);
        else
            Fail(SshErrorCode::UnexpectedResponse);
        return false;
    default:
        Fail(SshErrorCode::UnexpectedResponse);
    }
    return false;
}

void CSsh2UserAuth::OnFailure(std::span<const uint8_t> payload)
{
    // The methods that may continue, then the partial-success flag; either missing is a protocol
    // error.
    CSshWireReader reader(payload.subspan(1));
    std::optional<std::vector<std::string>> methods = reader.ReadNameList();
    const std::optional<bool> partial = reader.ReadBoolean();
    if (!methods || !partial)
        Fail(SshErrorCode::UnexpectedResponse);
    m_methods = std::move(methods);
    const Step refused = m_step;
    if (refused == Step::NoneSent || *partial) {
        // Not a refusal: the methods that may (still) follow. The log-in that partly
        // succeeded is no log-in of its own to keep.
        m_failed = m_failed || *partial;
        m_keys.reset();
        m_keyboardAttempts = 0;
        ChooseMethod();
        return;
    }
    const bool keyRefused = refused == Step::KeyQueried || refused == Step::KeySigned;
    // Example: an RSA key queried as "rsa-sha2-512", with both SHA-2 names listed, is refused. The
    // front name is dropped and the same key is queried again as "rsa-sha2-256"; a second refusal
    // moves on to the next key.
    if (refused == Step::KeyQueried && m_keyAlgorithms.size() > 1 && Offers(kPublicKey)) {
        m_keyAlgorithms.erase(m_keyAlgorithms.begin());
        QueryKey();
        return;
    }
    // A refused query and a refused signature both move on to the next key.
    if (keyRefused)
        ++m_keyIndex;
    if (keyRefused && Offers(kPublicKey) && MoreKeysToOffer()) {
        OfferKey();
        return;
    }
    // A log-in was refused, so the next AskForCredentials drops the stored one and sets retry.
    m_failed = true;
    if (refused == Step::ChangeSent) {
        ForgetLogIn();
        AskForChange(kChangeRetryPrompt, true);
    } else if (refused == Step::PasswordSent) {
        AskForCredentials();
    } else {
        // A refused first keyboard-interactive attempt was answered with the log-in's password.
        if (refused == Step::InfoExchange && m_keyboardAttempts == 1 && !m_password.empty())
            ForgetLogIn();
        ChooseMethod();
    }
}

void CSsh2UserAuth::OnChangeRequest(std::span<const uint8_t> payload)
{
    CSshWireReader reader(payload.subspan(1));
    // The prompt comes first, then a language tag that is dropped; retry is set when the refused
    // message was itself a change request.
    std::string prompt = ReadText(reader);
    ReadText(reader);
    AskForChange(std::move(prompt), m_step == Step::ChangeSent);
}

void CSsh2UserAuth::AskForChange(std::string prompt, bool retry)
{
    // SupplyPasswordChange accepts answers only in this step.
    m_step = Step::AwaitingChange;
    m_link.Emit(
        {.kind = CSsh2Event::Kind::PasswordChangeNeeded, .text = std::move(prompt), .user = m_user, .retry = retry});
}
