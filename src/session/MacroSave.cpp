#include "session/MacroSave.h"

#include "settings/ButtonBar.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/KeyLayout.h"

namespace {

// The virtual-key code the key field names: a key of layout 0 by its name, else a single
// character by its code; 0 when it is neither.
int MacroKeyCode(std::string_view key)
{
    if (const LayoutKey* named = FindLayoutKey(key))
        return named->code;
    return key.size() == 1 ? static_cast<uint8_t>(key[0]) : 0;
}

const char* KeyOf(int number)
{
    return CSettings::Descriptor(number).key;
}

} // namespace

std::string_view SaveMacro(std::string_view macro, const MacroSaveChoices& choices, CSettings& settings,
                           CKeyMap& keyMap)
{
    if (choices.toButton && choices.caption.empty())
        return kMacroNeedsCaptionMessage;
    const int keyCode = choices.toKey ? MacroKeyCode(choices.key) : 0;
    if (choices.toKey && keyCode == 0)
        return kMacroNeedsKeyMessage;

    if (choices.toButton) {
        const int element = choices.button - 1;
        settings.SetByName(KeyOf(Setting::ButtonCaption), element, choices.caption);
        settings.SetByName(KeyOf(Setting::ButtonAction), element, int32_t{BUTTON_SCRIPT_TEXT});
        settings.SetByName(KeyOf(Setting::ButtonString), element, std::string(macro));
    }
    if (choices.toKey)
        keyMap.Set(keyCode, choices.modifiers, KEYACT_SCRIPT_TEXT, macro);
    return {};
}
