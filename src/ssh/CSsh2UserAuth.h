#pragma once
// User authentication (RFC 4252) with "password" (RFC 4252 section 8), the server-demanded
// password change included: SERVICE_REQUEST "ssh-userauth"; on SERVICE_ACCEPT a password
// request with the credentials given at construction when both are set, otherwise the owner
// is asked (CredentialsNeeded). A failure forgets the password and asks again, unless the
// server no longer offers "password" ("User authentication failed."); a refused password
// change asks for the change again. Banners are passed on in every step. There is no limit
// on attempts: the server ends the connection when it has had enough.
//
// Threads: none of its own; the connection core serializes every call.

#include "ssh/ISsh2Link.h"

#include <span>
#include <string>

class CSsh2UserAuth {
public:
    static constexpr const char* kChangeRetryPrompt = "Changing password failed. Please retry:";

    CSsh2UserAuth(ISsh2Link& link, std::string user, std::string password);

    // Sends SERVICE_REQUEST "ssh-userauth".
    void Start();
    void OnServiceAccept();
    // A message of the authentication protocol (numbers 50..79); true once the server has
    // accepted the user.
    bool OnMessage(std::span<const uint8_t> payload);

    // The owner's answers; ignored when not asked for.
    void SupplyPassword(std::string user, std::string password);
    void SupplyPasswordChange(std::string oldPassword, std::string newPassword);

private:
    enum class Step { Idle, ServiceRequested, AwaitingCredentials, PasswordSent, AwaitingChange, ChangeSent, Done };

    void RequestPassword();
    void SendPasswordRequest(bool change, const std::string& password, const std::string& newPassword = {});
    void OnFailure(std::span<const uint8_t> payload);
    void OnChangeRequest(std::span<const uint8_t> payload);
    void AskForChange(std::string prompt, bool retry);

    ISsh2Link& m_link;
    std::string m_user;
    std::string m_password;
    Step m_step = Step::Idle;
    bool m_failed = false;   // a request was refused: the owner is asked again
};
