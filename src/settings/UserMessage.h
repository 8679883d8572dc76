#pragma once
// A message box with an OK button only, as the session's operations report failures.

#include "platform/IUserPrompt.h"

#include <string_view>

inline void ShowMessage(IUserPrompt& prompt, std::string_view text)
{
    prompt.Message(text, PromptButtons::Ok, PromptAnswer::Ok);
}
