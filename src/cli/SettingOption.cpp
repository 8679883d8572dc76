#include "cli/SettingOption.h"

#include "settings/KeyString.h"
#include "settings/CSettings.h"
#include "terminal/CVT420Terminal.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

// `text` in double quotes. Messages start from this string rather than from a literal: GCC 12
// warns falsely (-Wrestrict) when a literal is joined to a temporary string.
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// The page length with the most pages.
constexpr int32_t kShortestPage = 24;

bool IsColumnCount(int32_t columns)
{
    return columns == 80 || columns == 132;
}

bool IsPageLength(int32_t lines)
{
    return CVT420Terminal::PagesForLines(lines) > 0;
}

bool IsPageCount(int32_t pages)
{
    return pages >= 1 && pages <= CVT420Terminal::PagesForLines(kShortestPage);
}

// Settings whose other values the terminal would replace by its nearest sound ones.
struct SettingRange {
    int number;
    bool (*accepts)(int32_t);
    const char* values;
};

constexpr SettingRange kRanges[] = {
    {Setting::Columns, IsColumnCount, "80 or 132"},
    {Setting::Lines, IsPageLength, "24, 25, 36, 48, 72 or 144"},
    {Setting::Pages, IsPageCount, "1 to 6"},
};

// An empty string when the terminal takes `value` for setting `number`, else the error.
std::string CheckRange(int number, std::string_view key, int32_t value)
{
    const auto* range = std::find_if(std::begin(kRanges), std::end(kRanges),
                                     [number](const SettingRange& r) { return r.number == number; });
    if (range == std::end(kRanges) || range->accepts(value))
        return {};
    return Quoted(key) + " must be " + range->values + ", got " + std::to_string(value);
}

// An empty string when the setting has element `element` (or none is addressed), else the error.
std::string CheckElement(const SettingDescriptor& d, int32_t element)
{
    const bool hasElements = d.type == SettingType::Bytes || d.type == SettingType::Array;
    if (element < 0 || !hasElements || element < d.size)
        return {};
    return Quoted(std::string(d.key) + "[" + std::to_string(element) + "]") + " is out of range: " + Quoted(d.key) +
           " has elements 0 to " + std::to_string(d.size - 1);
}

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

    const SettingDescriptor& d = CSettings::Descriptor(number);
    if (std::string error = CheckElement(d, element); !error.empty())
        return error;
    SettingScalar value;
    if (HoldsText(d, element)) {
        const std::optional<std::string> decoded = DecodeKeyString(text);
        value = decoded ? *decoded : std::string(text);
    } else {
        int32_t number32 = 0;
        if (!ParseInt(text, number32))
            return Quoted(key) + " needs a number, got " + Quoted(text);
        if (std::string error = CheckRange(number, key, number32); !error.empty())
            return error;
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
    return Quoted(key) + " cannot be set this way";
}
