#pragma once
// The key store's creation offer shown as the user prompt's "Public Key/Private Key Creation"
// (IUserPrompt::CreateKeyPair): the desktop shows the dialog, the command-line front end and
// the tests answer it from their scripts.
//
// Threads: those of the prompt it wraps (a caller off the UI thread wraps a CUiThreadPrompt).

#include "ssh/IKeyCreationPrompt.h"

class IUserPrompt;

class CPromptedKeyCreation : public IKeyCreationPrompt {
public:
    explicit CPromptedKeyCreation(IUserPrompt& prompt) : m_prompt(prompt) {}

    std::optional<KeyCreationRequest> AskForKeyCreation(SshProtocol protocol, std::string_view user) override;

private:
    IUserPrompt& m_prompt;
};
