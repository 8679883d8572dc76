#include "cli/SettingOption.h"

#include "script/KeyString.h"
#include "settings/CSettings.h"

#include <charconv>

namespace {

bool ParseInt(std::string_view text, int32_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// Whether the addressed value holds a string (whole string setting or string-array element).
bool HoldsText(const SettingDescriptor& d, int element)
{
    if (element < 0)
        return d.type == SettingType::Str;
    return d.type == SettingType::Array && (d.flags & ARRAY_KIND_MASK) == ARRAY_OF_STRINGS;
}

} // namespace

std::string ApplySettingOption(CSettings& settings, std::string_view option)
{
    const size_t equals = option.find('=');
    if (equals == std::string_view::npos)
        return "expected Key=Value, got \"" + std::string(option) + "\"";
    std::string_view key = option.substr(0, equals);
    const std::string_view text = option.substr(equals + 1);

    int32_t element = -1;
    if (const size_t bracket = key.find('['); bracket != std::string_view::npos) {
        if (key.back() != ']' || !ParseInt(key.substr(bracket + 1, key.size() - bracket - 2), element) || element < 0)
            return "bad element in \"" + std::string(key) + "\"";
        key = key.substr(0, bracket);
    }
    const int number = CSettings::FindByKey(key);
    if (number < 0)
        return "unknown setting \"" + std::string(key) + "\"";

    SettingScalar value;
    if (HoldsText(CSettings::Descriptor(number), element)) {
        const std::optional<std::string> decoded = DecodeKeyString(text);
        value = decoded ? *decoded : std::string(text);
    } else {
        int32_t number32 = 0;
        if (!ParseInt(text, number32))
            return "\"" + std::string(key) + "\" needs a number, got \"" + std::string(text) + "\"";
        value = number32;
    }
    switch (settings.SetByName(key, element, value)) {
    case CSettings::SetResult::Done:
    case CSettings::SetResult::Unchanged:
        return {};
    case CSettings::SetResult::NotFound:
        return "unknown setting \"" + std::string(key) + "\"";
    case CSettings::SetResult::Refused:
        break;
    }
    return "\"" + std::string(key) + "\" cannot be set this way";
}
