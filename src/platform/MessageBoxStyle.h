#pragma once
// Message boxes as scripts ask for them: the Win32 style code chooses the buttons, the icon
// and the default button; the answer is the code of the button pressed.

#include "platform/IUserPrompt.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The codes of the buttons.
enum MessageBoxButton : int {
    IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDTRYAGAIN = 10,
    IDCONTINUE = 11,
};

// A style code's buttons as the program's prompt shows them: `buttons`, whose answers (in the
// order of PromptAnswersOf) stand for the codes in `codes`, and the default among them.
struct MessageBoxStyle {
    PromptButtons buttons;
    std::span<const int> codes;
    size_t defaultIndex;   // into codes
};

// Buttons from bits 0-3 (an unknown set gives OK alone), the default from bits 8-11 (one
// beyond the buttons gives the first); the icon bits 4-7 are left to the prompt.
MessageBoxStyle DecodeMessageBoxStyle(uint32_t style);
// The answers of a button set, in the order of its buttons.
std::span<const PromptAnswer> PromptAnswersOf(PromptButtons buttons);
