#include "platform/MessageBoxStyle.h"

#include <algorithm>
#include <iterator>

namespace {

struct ButtonSet {
    PromptButtons buttons;
    int codes[3];
    size_t count;
};

// By the style's bits 0-3. The sets the prompt has no buttons for borrow one of as many.
constexpr ButtonSet kButtonSets[] = {
    {PromptButtons::Ok, {IDOK}, 1},
    {PromptButtons::OkCancel, {IDOK, IDCANCEL}, 2},
    {PromptButtons::YesNoCancel, {IDABORT, IDRETRY, IDIGNORE}, 3},
    {PromptButtons::YesNoCancel, {IDYES, IDNO, IDCANCEL}, 3},
    {PromptButtons::YesNo, {IDYES, IDNO}, 2},
    {PromptButtons::OkCancel, {IDRETRY, IDCANCEL}, 2},
    {PromptButtons::YesNoCancel, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3},
};

constexpr PromptAnswer kOk[] = {PromptAnswer::Ok};
constexpr PromptAnswer kOkCancel[] = {PromptAnswer::Ok, PromptAnswer::Cancel};
constexpr PromptAnswer kYesNo[] = {PromptAnswer::Yes, PromptAnswer::No};
constexpr PromptAnswer kYesNoCancel[] = {PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel};

struct Answers {
    PromptButtons buttons;
    std::span<const PromptAnswer> answers;
};

constexpr Answers kAnswers[] = {
    {PromptButtons::Ok, kOk},
    {PromptButtons::OkCancel, kOkCancel},
    {PromptButtons::YesNo, kYesNo},
    {PromptButtons::YesNoCancel, kYesNoCancel},
};

} // namespace

MessageBoxStyle DecodeMessageBoxStyle(uint32_t style)
{
    const size_t set = style & 0xF;
    const ButtonSet& buttons = kButtonSets[set < std::size(kButtonSets) ? set : 0];
    const size_t defaultIndex = (style >> 8) & 0xF;
    return {buttons.buttons, std::span<const int>(buttons.codes, buttons.count),
            defaultIndex < buttons.count ? defaultIndex : 0};
}

std::span<const PromptAnswer> PromptAnswersOf(PromptButtons buttons)
{
    const auto* found = std::find_if(std::begin(kAnswers), std::end(kAnswers),
                                     [buttons](const Answers& a) { return a.buttons == buttons; });
    return found != std::end(kAnswers) ? found->answers : kAnswers[0].answers;
}

int IUserPrompt::MessageBox(std::string_view text, std::string_view, uint32_t style)
{
    const MessageBoxStyle decoded = DecodeMessageBoxStyle(style);
    const std::span<const PromptAnswer> answers = PromptAnswersOf(decoded.buttons);
    const PromptAnswer answer = Message(text, decoded.buttons, answers[decoded.defaultIndex]);
    const auto found = std::find(answers.begin(), answers.end(), answer);
    return decoded.codes[found != answers.end() ? static_cast<size_t>(found - answers.begin()) : decoded.defaultIndex];
}
