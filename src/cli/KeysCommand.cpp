#include "cli/KeysCommand.h"

#include "cli/CommandFailure.h"
#include "cli/CRecordingHost.h"
#include "cli/CRecordingKeyboardHost.h"
#include "cli/SettingOption.h"
#include "settings/KeyString.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/KeyLayout.h"
#include "terminal/CKeyboard.h"
#include "terminal/CVT420Terminal.h"
#include "settings/VTKeys.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& message)
{
    return CommandFailure("keys", message);
}

struct Prefix {
    std::string_view text;
    uint8_t modifier;   // 0: the extended-key prefix
};

constexpr Prefix kPrefixes[] = {
    {"alt+", KEYMOD_ALT}, {"ctrl+", KEYMOD_CTRL}, {"shift+", KEYMOD_SHIFT}, {"caps+", KEYMOD_CAPS}, {"ext+", 0},
};

// The words naming key-map actions that carry a text, as --map takes them and as the output
// shows them.
struct ActionWord {
    std::string_view word;
    uint8_t action;
};

constexpr ActionWord kTextActions[] = {
    {"text", KEYACT_SEND},
    {"menu", KEYACT_MENU},
    {"script", KEYACT_SCRIPT_TEXT},
    {"script-file", KEYACT_SCRIPT_FILE},
};

struct Key {
    int code = 0;   // as identified
    uint8_t modifiers = 0;
};

// "alt+ctrl+ext+NAME": the modifier prefixes, in any order, and what follows them.
struct Prefixed {
    uint8_t modifiers = 0;
    bool extended = false;
    std::string_view name;
};

Prefixed SplitPrefixes(std::string_view text)
{
    Prefixed result;
    for (;;) {
        const auto* prefix = std::find_if(std::begin(kPrefixes), std::end(kPrefixes), [text](const Prefix& p) {
            return text.size() > p.text.size() && SameKeyName(text.substr(0, p.text.size()), p.text);
        });
        if (prefix == std::end(kPrefixes))
            break;
        result.modifiers |= prefix->modifier;
        result.extended = result.extended || prefix->modifier == 0;
        text.remove_prefix(prefix->text.size());
    }
    result.name = text;
    return result;
}

// A decimal virtual-key code goes through key identification; a key name of layout 0
// already names the key the key map knows.
std::optional<Key> ResolveKey(const Prefixed& prefixed, std::string& error)
{
    const std::string_view name = prefixed.name;
    int code = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), code);
    if (parsed.ec == std::errc() && parsed.ptr == name.data() + name.size() && code >= 0)
        return Key{CKeyboard::IdentifyKey(code, prefixed.extended ? CKeyboard::KF_EXTENDED : 0), prefixed.modifiers};
    const LayoutKey* key = FindLayoutKey(name);
    if (!key) {
        error = "unknown key \"" + std::string(name) + "\"";
        return std::nullopt;
    }
    if (prefixed.extended) {
        error = "ext+ goes with a decimal key code, not with \"" + std::string(name) + "\"";
        return std::nullopt;
    }
    return Key{key->code, prefixed.modifiers};
}

// "--map KEY=ACTION", ACTION being "vt NAME", "text TEXT", "menu PATH", "script TEXT",
// "script-file PATH" (texts in the key-string notation) or "none".
std::string ApplyMapOption(CKeyMap& keyMap, std::string_view option)
{
    Prefixed prefixed = SplitPrefixes(option);
    const size_t equals = prefixed.name.find('=', 1);
    if (equals == std::string_view::npos)
        return "--map needs KEY=ACTION";
    const std::string_view action = prefixed.name.substr(equals + 1);
    prefixed.name = prefixed.name.substr(0, equals);
    std::string error;
    const std::optional<Key> key = ResolveKey(prefixed, error);
    if (!key)
        return error;

    const size_t blank = action.find(' ');
    const std::string_view word = action.substr(0, blank);
    const std::string_view argument = blank == std::string_view::npos ? std::string_view() : action.substr(blank + 1);
    if (word == "none" && blank == std::string_view::npos) {
        keyMap.Remove(key->code, key->modifiers);
        return {};
    }
    if (word == "vt") {
        const int vtKey = FindVtKey(argument);
        if (vtKey == 0)
            return "unknown VT key \"" + std::string(argument) + "\"";
        keyMap.Set(key->code, key->modifiers, static_cast<uint8_t>(vtKey));
        return {};
    }
    const auto* textAction = std::find_if(std::begin(kTextActions), std::end(kTextActions),
                                          [word](const ActionWord& a) { return a.word == word; });
    if (textAction == std::end(kTextActions) || blank == std::string_view::npos)
        return "unknown action \"" + std::string(action) + "\"";
    const std::optional<std::string> text = DecodeKeyString(argument);
    if (!text)
        return "bad key string \"" + std::string(argument) + "\"";
    keyMap.Set(key->code, key->modifiers, textAction->action, *text);
    return {};
}

// The character layout 0 types for a key, as the platform would report it after a key
// press that the key map left alone: Caps Lock shifts letters, Ctrl makes control
// characters of letters and @ [ \ ] ^ _, Alt types nothing.
std::optional<uint8_t> TypedCharacter(const Key& key)
{
    const LayoutKey* layoutKey = FindLayoutKey(key.code);
    if (!layoutKey || (key.modifiers & KEYMOD_ALT))
        return std::nullopt;
    const bool letter = layoutKey->unshifted >= 'a' && layoutKey->unshifted <= 'z';
    const bool shifted = ((key.modifiers & KEYMOD_SHIFT) != 0) != (letter && (key.modifiers & KEYMOD_CAPS));
    const char c = shifted ? layoutKey->shifted : layoutKey->unshifted;
    if (c == 0)
        return std::nullopt;
    if (!(key.modifiers & KEYMOD_CTRL))
        return static_cast<uint8_t>(c);
    if ((c >= '@' && c <= '_') || letter)
        return static_cast<uint8_t>(c & 0x1F);
    return std::nullopt;
}

// "ACTION: BYTES" for one key press; scripts show their text as the bytes part.
std::string Describe(const std::optional<KeyAction>& action, const CSettings& settings, const std::string& sent)
{
    std::string label;
    std::string bytes = sent;
    if (!action) {
        label = settings.GetInt(Setting::NumericKeypad) == 1 ? "keypad numeric" : "keypad application";
    } else if (action->action == KEYACT_NONE) {
        label = "none";
    } else if (action->action <= VT_KEY_COUNT) {
        label = "vt " + std::string(VtKeyName(action->action));
    } else if (action->action == KEYACT_MENU) {
        label = "menu " + EncodeKeyString(action->text);
    } else if (action->action == KEYACT_SCRIPT_TEXT || action->action == KEYACT_SCRIPT_FILE) {
        label = action->action == KEYACT_SCRIPT_TEXT ? "script" : "script-file";
        bytes = action->text;
    } else {
        label = "text";
    }
    const std::string encoded = EncodeKeyString(bytes);
    return encoded.empty() ? label + ":" : label + ": " + encoded;
}

} // namespace

int RunKeysCommand(int argc, char** argv)
{
    CSettings settings;
    CKeyMap keyMap;
    std::vector<std::pair<std::string, Key>> keys;

    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--set" && hasValue) {
            if (std::string error = ApplySettingOption(settings, argv[++i]); !error.empty())
                return Fail(error);
        } else if (arg == "--preset" && hasValue) {
            const int preset = CKeyMap::FindPreset(argv[++i]);
            if (preset < 0)
                return Fail("unknown preset \"" + std::string(argv[i]) + "\"");
            keyMap.LoadPreset(preset);
        } else if (arg == "--map" && hasValue) {
            if (std::string error = ApplyMapOption(keyMap, argv[++i]); !error.empty())
                return Fail(error);
        } else if (arg.rfind("--", 0) != 0) {
            std::string error;
            const std::optional<Key> key = ResolveKey(SplitPrefixes(arg), error);
            if (!key)
                return Fail(error);
            keys.emplace_back(arg, *key);
        } else {
            return Fail("unexpected argument \"" + arg + "\"");
        }
    }
    if (keys.empty())
        return Fail("no KEY given");

    CRecordingHost terminalHost;
    CVT420Terminal terminal(settings, terminalHost);
    CRecordingKeyboardHost host;
    CKeyboard keyboard(settings, keyMap, terminal, host);
    for (const auto& [text, key] : keys) {
        host.Clear();
        const std::optional<KeyAction> action = keyboard.PressKey(key.code, key.modifiers);
        if (action && action->action == KEYACT_NONE)
            if (const std::optional<uint8_t> c = TypedCharacter(key))
                keyboard.Character(*c);
        std::cout << text << ": " << Describe(action, settings, host.Sent()) << "\n";
    }
    return 0;
}
