#pragma once
// The authentication events of an SSH2 connection as short texts, so that a test can compare
// the whole conversation with the owner at once.

#include "ssh/CSsh2Event.h"

#include <string>
#include <vector>

// What the owner is told and asked during authentication, in order: "credentials" (again
// after a failure), "key USER PASSPHRASE", "store USER PASSWORD" ("store" alone: cleared),
// "change USER", "authenticated".
inline std::vector<std::string> AuthenticationTrace(const std::vector<CSsh2Event>& events)
{
    std::vector<std::string> trace;
    for (const CSsh2Event& e : events) {
        switch (e.kind) {
        case CSsh2Event::Kind::CredentialsNeeded:
            trace.emplace_back(e.retry ? "credentials again" : "credentials");
            break;
        case CSsh2Event::Kind::UserKeyNeeded:
            trace.push_back("key " + e.user + " " + e.secret);
            break;
        case CSsh2Event::Kind::StoreLogin:
            trace.push_back(e.user.empty() && e.secret.empty() ? "store" : "store " + e.user + " " + e.secret);
            break;
        case CSsh2Event::Kind::PasswordChangeNeeded:
            trace.push_back("change " + e.user);
            break;
        case CSsh2Event::Kind::Authenticated:
            trace.emplace_back("authenticated");
            break;
        default:
            break;
        }
    }
    return trace;
}
