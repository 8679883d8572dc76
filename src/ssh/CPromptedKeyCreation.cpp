#include "ssh/CPromptedKeyCreation.h"

#include "platform/IUserPrompt.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(KeyPairRequest::seed), CKeySeedPool::Seed>,
              "the dialog's seed is the seed pool's bytes");

// The dialog is the same for both protocols: the store that asks creates the pair of its own.
std::optional<KeyCreationRequest> CPromptedKeyCreation::AskForKeyCreation(SshProtocol, std::string_view user)
{
    std::optional<KeyPairRequest> answer = m_prompt.CreateKeyPair(user);
    if (!answer)
        return std::nullopt;
    return KeyCreationRequest{std::move(answer->user), std::move(answer->passphrase), answer->seed};
}
