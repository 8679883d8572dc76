#pragma once
// User authentication (RFC 4252, RFC 4256): "none", "publickey", "keyboard-interactive" and
// "password" with the server-demanded password change.
//
// SERVICE_REQUEST "ssh-userauth"; on SERVICE_ACCEPT a "none" request for the user given at
// construction learns the methods the server offers (its FAILURE lists them). Without a
// user the owner is asked first (CredentialsNeeded) and answers with the "SSH Authorization"
// choice (SupplyLogin), a password or public-key log-in. The method is then chosen from the
// server's list, the user's choice first:
// - "publickey" when the user chose it: the owner loads the keys (UserKeyNeeded, answered by
//   SupplyUserKeys; a key given twice is offered once), and each key is offered without a
//   signature; only a key the server accepts (PK_OK) signs a request, through the owner
//   (SignatureNeeded, answered by SupplySignature), who signs outside the core's lock
//   because an agent may take its time. An "ssh-rsa" key signs with "rsa-sha2-512" or
//   "rsa-sha2-256" when the server's signature algorithms name it, else with "ssh-rsa"; a
//   refused offer with "rsa-sha2-512" is made again with "rsa-sha2-256" when the server
//   names both.
// - "password" when the user chose it and a password is known (asked for otherwise); the
//   owner is told to keep the log-in (StoreLogin).
// - "keyboard-interactive" when the server offers it and not "password". Each INFO_REQUEST is
//   answered: one with no prompts at once with no answers; the first hidden single prompt
//   of a password log-in with its password; every other one by the owner
//   (InfoRequestNeeded, SupplyInfoResponse). A server may repeat the request after a wrong
//   answer, up to kMaxInfoRequests times per attempt; a refused attempt is started again
//   up to kMaxKeyboardInteractiveAttempts times before the owner is asked for a new log-in.
// A refused log-in clears the stored log-in (StoreLogin with both empty) and asks again,
// unless the server offers none of these methods ("User authentication failed."); a partial
// success goes on with the methods still wanted; a refused password change (a failure
// without partial success) asks for the change again. Banners are passed on in every step.
// There is no limit on log-ins asked for: the server ends the connection when it has had
// enough.
//
// Threads: none of its own; the connection core serializes every call.

#include "ssh/CByteBlock.h"
#include "ssh/ISsh2Link.h"
#include "ssh/ISshSigningKey.h"
#include "ssh/SshUserKey.h"
#include "ssh/SshWire.h"

#include "platform/IUserPrompt.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

class CSsh2UserAuth {
public:
    static constexpr const char* kChangeRetryPrompt = "Changing password failed. Please retry:";
    static constexpr int kMaxInfoRequests = 8;
    static constexpr int kMaxKeyboardInteractiveAttempts = 3;

    CSsh2UserAuth(ISsh2Link& link, std::string user, std::string password);

    // The signature algorithms the server accepts for user keys ("server-sig-algs"), or the
    // RSA SHA-2 names when the server is known to accept them; without a call an "ssh-rsa"
    // key signs with "ssh-rsa".
    void SetServerSignatureAlgorithms(std::vector<std::string> names) { m_serverSignatures = std::move(names); }
    const std::optional<std::vector<std::string>>& ServerSignatureAlgorithms() const { return m_serverSignatures; }

    // Sends SERVICE_REQUEST "ssh-userauth"; `sessionId` is signed by public-key requests.
    void Start(const CByteBlock& sessionId);
    void OnServiceAccept();
    // A message of the authentication protocol (numbers 50..79); true once the server has
    // accepted the user.
    bool OnMessage(std::span<const uint8_t> payload);

    // The owner's answers; ignored when not asked for. No keys at all end the connection with
    // `failure`'s code. Answers that do not match the request's prompts end it as a cancel.
    void SupplyLogin(const SshLogin& login);
    void SupplyUserKeys(SshSigningKeys keys, KeyLoadFailure failure = KeyLoadFailure::CannotLoadKeys);
    // The signature for SignatureNeeded; none ends the connection ("Can't load keys for user.").
    void SupplySignature(const std::optional<CByteBlock>& signature);
    void SupplyInfoResponse(const std::vector<std::string>& answers);
    void SupplyPasswordChange(std::string oldPassword, std::string newPassword);

private:
    enum class Step {
        Idle,
        ServiceRequested,
        AwaitingCredentials,
        NoneSent,
        AwaitingUserKeys,
        KeyQueried,
        AwaitingSignature,
        KeySigned,
        InfoExchange,        // a keyboard-interactive request or response sent
        AwaitingInfoAnswers,
        PasswordSent,
        AwaitingChange,
        ChangeSent,
        Done
    };

    CSshWireWriter RequestHeader(std::string_view method) const;
    // Clears the stored log-in, which the server refused.
    void ForgetLogIn();
    void AskForCredentials();
    void SendNone();
    void ChooseMethod();
    void StartPublicKey();
    static SshSigningKeys WithoutRepeats(SshSigningKeys keys);
    std::vector<std::string> SignatureAlgorithms(const std::string& keyType) const;
    void OfferKey();
    void QueryKey();
    void AskForSignature(std::span<const uint8_t> payload);
    void StartKeyboardInteractive();
    void OnInfoRequest(std::span<const uint8_t> payload);
    void SendInfoResponse(const std::vector<std::string>& answers);
    void SendPasswordRequest(bool change, const std::string& password, const std::string& newPassword = {});
    void StoreLogIn(const std::string& password);
    bool Offers(std::string_view method) const;
    bool MoreKeysToOffer();
    void OnFailure(std::span<const uint8_t> payload);
    void OnChangeRequest(std::span<const uint8_t> payload);
    void AskForChange(std::string prompt, bool retry);

    ISsh2Link& m_link;
    CByteBlock m_sessionId;
    std::string m_user;
    std::string m_password;
    bool m_usePublicKey = false;
    std::string m_passphrase;
    Step m_step = Step::Idle;
    bool m_failed = false;   // a log-in was refused: the owner is asked again
    std::optional<std::vector<std::string>> m_methods;   // from the server's last FAILURE
    std::optional<std::vector<std::string>> m_serverSignatures;
    std::optional<SshSigningKeys> m_keys;   // loaded for the current log-in
    size_t m_keyIndex = 0;                        // the key offered or next to offer
    std::vector<std::string> m_keyAlgorithms;     // of the offered key, the one offered first
    CSshWireWriter m_signedRequest;               // waiting for its signature
    int m_keyboardAttempts = 0;                   // since the last log-in was supplied
    int m_infoRequests = 0;                       // in the current attempt
    std::string m_promptPassword;                 // may answer one hidden prompt, once
    InfoRequest m_infoRequest;                    // the one the owner answers
};
