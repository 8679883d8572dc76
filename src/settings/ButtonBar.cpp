#include "settings/ButtonBar.h"

#include "settings/KeyString.h"
#include "settings/CSettings.h"

#include <cstdio>
#include <optional>

namespace {

bool Send(IButtonTarget& target, std::string_view text)
{
    const std::optional<std::string> bytes = DecodeKeyString(text);
    if (!bytes)
        return false;
    target.SendBytes(*bytes);
    return true;
}

bool RunScriptText(IButtonTarget& target, std::string_view text)
{
    target.RunScript(text, false);
    return true;
}

bool RunScriptFile(IButtonTarget& target, std::string_view text)
{
    target.RunScript(text, true);
    return true;
}

// Indexed by ButtonAction.
constexpr bool (*kActions[])(IButtonTarget&, std::string_view) = {Send, RunScriptText, RunScriptFile};

bool IsButton(int button)
{
    return button >= 1 && button <= kButtonCount;
}

} // namespace

bool PressButton(const CSettings& settings, int button, IButtonTarget& target)
{
    if (!IsButton(button))
        return false;
    const std::string& text = settings.GetArrayString(Setting::ButtonString, button - 1);
    const int32_t action = settings.GetArrayInt(Setting::ButtonAction, button - 1);
    if (text.empty() || action < 0 || action >= static_cast<int32_t>(std::size(kActions)))
        return false;
    return kActions[action](target, text);
}

std::string ButtonListLabel(const CSettings& settings, int button)
{
    if (!IsButton(button))
        return {};
    char number[16];
    std::snprintf(number, sizeof number, "Button #%02d ", button);
    return number + settings.GetArrayString(Setting::ButtonCaption, button - 1);
}
