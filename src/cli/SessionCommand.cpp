#include "cli/SessionCommand.h"

#include "cli/CommandFailure.h"
#include "cli/SettingOption.h"
#include "settings/CKeyMap.h"
#include "settings/CSessionFile.h"
#include "settings/CSettings.h"
#include "settings/QuotedKeyString.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

int Fail(int status, const std::string& message)
{
    return CommandFailure("session", message, status);
}

std::string Quoted(std::string_view bytes)
{
    return "\"" + EncodeQuotedKeyString(bytes) + "\"";
}

std::string Hex(const uint8_t* bytes, size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < length; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

// Every element that is not empty (0 or ""), as Key[i]=value.
void PrintArray(const CSettings& settings, int number)
{
    const SettingDescriptor& d = CSettings::Descriptor(number);
    const bool strings = (d.flags & ARRAY_KIND_MASK) == ARRAY_OF_STRINGS;
    for (int i = 0; i < d.size; ++i) {
        const std::string value = strings ? settings.GetArrayString(number, i)
                                          : std::to_string(settings.GetArrayInt(number, i));
        if (strings ? !value.empty() : value != "0")
            std::cout << d.key << "[" << i << "]=" << (strings ? Quoted(value) : value) << "\n";
    }
}

void PrintSettings(const CSettings& settings)
{
    for (int number = 0; number < settings.Count(); ++number) {
        const SettingDescriptor& d = CSettings::Descriptor(number);
        switch (d.type) {
        case SettingType::Int:
            std::cout << d.key << "=" << settings.GetInt(number) << "\n";
            break;
        case SettingType::Str:
            std::cout << d.key << "=" << Quoted(settings.GetString(number)) << "\n";
            break;
        case SettingType::Bytes:
            std::cout << d.key << "=" << Hex(settings.GetBytes(number), d.size) << "\n";
            break;
        case SettingType::Array:
            PrintArray(settings, number);
            break;
        }
    }
}

void PrintKey(int virtualKey, int modifiers, int action, std::string_view text)
{
    std::cout << "key " << virtualKey << " " << modifiers << " " << action << " " << Quoted(text) << "\n";
}

// Every table entry that is set (as a key without modifier and text), then every definition.
void PrintKeyMap(const CKeyMap& keyMap)
{
    for (int v = 1; v <= CKeyMap::kTableSize; ++v)
        if (const uint8_t action = keyMap.Table()[v - 1])
            PrintKey(v, 0, action, {});
    for (const KeyDefinition& d : keyMap.Definitions())
        PrintKey(d.virtualKey, d.modifiers, d.action, d.text);
}

} // namespace

int RunSessionCommand(int argc, char** argv)
{
    std::string path;
    std::string savePath;
    std::vector<std::string> sets;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--set" && hasValue)
            sets.push_back(argv[++i]);
        else if (arg == "--save" && hasValue && savePath.empty())
            savePath = argv[++i];
        else if (arg.rfind("-", 0) != 0 && path.empty())
            path = arg;
        else
            return Fail(2, "unexpected argument \"" + arg + "\"");
    }
    if (path.empty())
        return Fail(2, "expected a session file");

    CSettings settings;
    CKeyMap keyMap;
    const CSessionFile::LoadResult result = CSessionFile::Load(path, settings, keyMap);
    if (result != CSessionFile::LoadResult::Loaded)
        return Fail(1, path + ": " + std::string(CSessionFile::FailureMessage(result)));
    for (const std::string& option : sets)
        if (std::string error = ApplySettingOption(settings, option); !error.empty())
            return Fail(2, error);

    PrintSettings(settings);
    PrintKeyMap(keyMap);
    if (savePath.empty())
        return 0;
    if (const FileResult saved = CSessionFile::Save(savePath, settings, keyMap); !saved)
        return Fail(1, savePath + ": cannot write the session file: " + saved.Describe());
    return 0;
}
