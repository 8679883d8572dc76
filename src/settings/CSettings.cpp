/*
 * Holds one Value per entry of g_settingTable, counted up to the entry whose id is 0, sized at
 * construction so byte blocks and arrays have their descriptor's length. The program reads and
 * writes values by table number. Scripts reach them by key through GetByName and SetByName, which
 * convert between numbers and text and pass each change through AcceptChange. ApplyFrom also
 * routes changes through AcceptChange, while CopyFrom and the by-number setters write directly.
 */
#include "settings/CSettings.h"

#include "platform/AnsiCodePage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Tab stop columns are 0..131; set and clear ignore other columns, and NextTabStop never returns
// them.
constexpr int kTabColumns = 132;

// A string is read as a decimal number by strtol: "12abc" gives 12, and text without leading
// digits gives 0.
int32_t ToInteger(const SettingScalar& value)
{
    if (const int32_t* number = std::get_if<int32_t>(&value))
        return *number;
    return static_cast<int32_t>(std::strtol(std::get<std::string>(value).c_str(), nullptr, 10));
}

std::string ToText(const SettingScalar& value)
{
    if (const std::string* text = std::get_if<std::string>(&value))
        return *text;
    // A number becomes its decimal text, so -5 gives "-5".
    return std::to_string(std::get<int32_t>(value));
}

bool IsDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

} // namespace

CSettings::CSettings()
{
    int count = 0;
    // The table ends at the first descriptor with id 0, and that sentinel gets no Value.
    while (g_settingTable[count].id != 0)
        ++count;
    m_values.resize(count);
    for (int number = 0; number < count; ++number) {
        const SettingDescriptor& d = g_settingTable[number];
        // Each value sizes one container only: Bytes get d.size zero bytes, string arrays d.size
        // empty strings, other arrays d.size zeros. GetByName and SetByName tell integer arrays
        // from string arrays by which of ints and texts is non-empty.
        if (d.type == SettingType::Bytes)
            m_values[number].bytes.resize(d.size);
        else if (d.type == SettingType::Array && (d.flags & ARRAY_KIND_MASK) == ARRAY_OF_STRINGS)
            m_values[number].texts.resize(d.size);
        else if (d.type == SettingType::Array)
            m_values[number].ints.resize(d.size);
    }
    // The qualified call sets the base defaults even in a derived class. Arrays keep the zeros and
    // empty strings just made.
    CSettings::ResetToDefaults();
}

void CSettings::ResetToDefaults()
{
    for (int number = 0; number < Count(); ++number) {
        const SettingDescriptor& d = g_settingTable[number];
        Value& v = m_values[number];
        switch (d.type) {
        case SettingType::Int:
            v.integer = d.defaultInt;
            break;
        case SettingType::Str:
            v.text = d.defaultText ? d.defaultText : "";
            break;
        case SettingType::Bytes:
            // A default block supplies exactly d.size bytes; without one the block is zeroed.
            if (d.defaultBytes)
                std::copy_n(d.defaultBytes, d.size, v.bytes.begin());
            else
                std::fill(v.bytes.begin(), v.bytes.end(), 0);
            break;
        case SettingType::Array:
            break;
        }
    }
    // This runs after the table defaults, so on a double-byte ANSI code page PrimarySet 4 and DBCS
    // 1 replace the table's values.
    if (IsDoubleByteCodePage(AnsiCodePage())) {
        SetInt(Setting::PrimarySet, 4);
        SetInt(Setting::DBCS, 1);
    }
}

bool CSettings::AcceptChange(int, int)
{
    return true;
}

int CSettings::FindByKey(std::string_view key)
{
    // The search is linear up to the sentinel; with duplicate keys the first entry wins.
    for (int number = 0; g_settingTable[number].id != 0; ++number)
        if (key == g_settingTable[number].key)
            return number;
    return -1;
}

int CSettings::FindById(uint16_t id)
{
    for (int number = 0; g_settingTable[number].id != 0; ++number)
        if (g_settingTable[number].id == id)
            return number;
    return -1;
}

void CSettings::SetBytes(int number, const uint8_t* bytes, size_t length)
{
    std::vector<uint8_t>& block = m_values[number].bytes;
    // Copies min(length, block size) bytes to the block's start. With a 10-byte block and length
    // 4, bytes 4..9 keep their old values; longer input is cut.
    std::copy_n(bytes, std::min(length, block.size()), block.begin());
}

void CSettings::SetTabStop(int column)
{
    if (column >= 0 && column < kTabColumns)
        m_values[Setting::TabList].bytes[column] = 1;
}

void CSettings::ClearTabStop(int column)
{
    if (column >= 0 && column < kTabColumns)
        m_values[Setting::TabList].bytes[column] = 0;
}

void CSettings::ClearAllTabStops()
{
    std::vector<uint8_t>& tabs = m_values[Setting::TabList].bytes;
    std::fill(tabs.begin(), tabs.end(), 0);
}

int CSettings::NextTabStop(int column) const
{
    const std::vector<uint8_t>& tabs = m_values[Setting::TabList].bytes;
    // The search starts one past `column`, never below 0. With stops at 8 and 16, NextTabStop(8)
    // is 16, NextTabStop(-5) is 8 and NextTabStop(16) is -1.
    for (int c = std::max(column + 1, 0); c < kTabColumns; ++c)
        if (tabs[c])
            return c;
    return -1;
}

void CSettings::CopyFrom(const CSettings& other)
{
    // Copies every value, arrays included, without AcceptChange, and skips copying onto itself.
    if (&other != this)
        m_values = other.m_values;
}

bool CSettings::SameValue(int number, const Value& other) const
{
    const Value& mine = m_values[number];
    switch (g_settingTable[number].type) {
    case SettingType::Int:
        return mine.integer == other.integer;
    case SettingType::Str:
        return mine.text == other.text;
    case SettingType::Bytes:
        return mine.bytes == other.bytes;
    case SettingType::Array:
        // An array fills only one of the two vectors, so comparing both compares the array.
        return mine.ints == other.ints && mine.texts == other.texts;
    }
    return true;
}

bool CSettings::ApplyFrom(const CSettings& other)
{
    bool changed = false;
    for (int number = 0; number < Count(); ++number) {
        if (SameValue(number, other.m_values[number]))
            continue;
        // A difference counts even when AcceptChange refuses it; a refused value keeps its current
        // contents.
        changed = true;
        if (AcceptChange(number, -1))
            m_values[number] = other.m_values[number];
    }
    return changed;
}

std::optional<SettingScalar> CSettings::GetByName(std::string_view key, int element) const
{
    const int number = FindByKey(key);
    if (number < 0)
        return std::nullopt;
    const SettingDescriptor& d = g_settingTable[number];
    const Value& v = m_values[number];
    // A negative element reads a whole Int or Str; blocks and arrays need an element index.
    if (element < 0) {
        if (d.type == SettingType::Int)
            return SettingScalar{v.integer};
        if (d.type == SettingType::Str)
            return SettingScalar{v.text};
        return std::nullopt;
    }
    if (element >= d.size)
        return std::nullopt;
    if (d.type == SettingType::Bytes)
        return SettingScalar{static_cast<int32_t>(v.bytes[element])};
    // Only integer arrays fill ints (see the constructor), so an empty ints means a string array.
    if (d.type == SettingType::Array && !v.ints.empty())
        return SettingScalar{v.ints[element]};
    if (d.type == SettingType::Array)
        return SettingScalar{v.texts[element]};
    return std::nullopt;
}

CSettings::SetResult CSettings::SetByName(std::string_view key, int element, const SettingScalar& value)
{
    const int number = FindByKey(key);
    if (number < 0)
        return SetResult::NotFound;
    // HostScript can never be set by name, whatever the value.
    if (number == Setting::HostScript)
        return SetResult::Refused;
    const SettingDescriptor& d = g_settingTable[number];
    Value& v = m_values[number];

    // Finds the slot the call addresses and whether the new value differs from it.
    auto commit = [&](auto& slot, auto newValue) {
        // Equality is checked before AcceptChange, so setting the current value reports Unchanged
        // and never asks AcceptChange.
        if (slot == newValue)
            return SetResult::Unchanged;
        if (!AcceptChange(number, element))
            return SetResult::Refused;
        slot = std::move(newValue);
        return SetResult::Done;
    };

    if (element < 0) {
        if (d.type == SettingType::Int)
            return commit(v.integer, ToInteger(value));
        if (d.type == SettingType::Str)
            return commit(v.text, ToText(value));
        return SetResult::Refused;
    }
    // Int and Str values take no element index.
    if (element >= d.size || d.type == SettingType::Int || d.type == SettingType::Str)
        return SetResult::Refused;
    if (d.type == SettingType::Bytes)
        return commit(v.bytes[element], static_cast<uint8_t>(ToInteger(value)));
    if (!v.ints.empty())
        return commit(v.ints[element], ToInteger(value));
    return commit(v.texts[element], ToText(value));
}
