#pragma once
// User authentication (RFC 4252): "password" (section 8), the server-demanded password
// change included, and "publickey" with an "ssh-dss" key (section 7).
//
// SERVICE_REQUEST "ssh-userauth"; on SERVICE_ACCEPT a password request with the log-in given
// at construction when both user and password are set, otherwise the owner is asked
// (CredentialsNeeded) and answers with the "SSH Authorization" choice (SupplyLogin):
// - a password is sent, and the owner told to keep the log-in (StoreLogin);
// - public key: the owner loads the user's key pair (UserKeyNeeded, SupplyUserKey), and one
//   signed request is sent at once, without a query first. The signature is DSA over SHA-1 of
//   string session identifier, byte USERAUTH_REQUEST, string user, string "ssh-connection",
//   string "publickey", boolean 1, string "ssh-dss", string public key blob.
// A failure clears the stored log-in (StoreLogin with both empty) and asks again, unless the
// server offers neither "password" nor "publickey" ("User authentication failed."); a refused
// password change (a failure without partial success) asks for the change again, and a
// partial success asks for the next log-in. Banners are passed on in every step. There is no
// limit on attempts: the server ends the connection when it has had enough.
//
// Threads: none of its own; the connection core serializes every call.

#include "ssh/CByteBlock.h"
#include "ssh/ISsh2Link.h"
#include "ssh/SshUserKey.h"

#include "platform/IUserPrompt.h"

#include <cryptopp/cryptlib.h>

#include <span>
#include <string>

class CSsh2UserAuth {
public:
    static constexpr const char* kChangeRetryPrompt = "Changing password failed. Please retry:";

    // `random` gives the signatures' nonces; it must outlive the object.
    CSsh2UserAuth(ISsh2Link& link, CryptoPP::RandomNumberGenerator& random, std::string user, std::string password);

    // Sends SERVICE_REQUEST "ssh-userauth"; `sessionId` is signed by public-key requests.
    void Start(const CByteBlock& sessionId);
    void OnServiceAccept();
    // A message of the authentication protocol (numbers 50..79); true once the server has
    // accepted the user.
    bool OnMessage(std::span<const uint8_t> payload);

    // The owner's answers; ignored when not asked for. A key that could not be had ends the
    // connection with its failure's code, as does a key pair that is no "ssh-dss" key.
    void SupplyLogin(const SshLogin& login);
    void SupplyUserKey(const AuthenticationKey& key);
    void SupplyPasswordChange(std::string oldPassword, std::string newPassword);

private:
    enum class Step {
        Idle,
        ServiceRequested,
        AwaitingCredentials,
        AwaitingUserKey,
        PasswordSent,
        KeySent,
        AwaitingChange,
        ChangeSent,
        Done
    };

    void RequestLogIn();
    void SendPasswordRequest(bool change, const std::string& password, const std::string& newPassword = {});
    void StoreLogIn(const std::string& password);
    void OnFailure(std::span<const uint8_t> payload);
    void OnChangeRequest(std::span<const uint8_t> payload);
    void AskForChange(std::string prompt, bool retry);

    ISsh2Link& m_link;
    CryptoPP::RandomNumberGenerator& m_random;
    CByteBlock m_sessionId;
    std::string m_user;
    std::string m_password;
    Step m_step = Step::Idle;
    bool m_failed = false;   // a request was refused: the owner is asked again
};
