#pragma once
// A session's settings: one value per descriptor of the built-in table, addressed by
// number (the program), by identifier (session files) or by key name (scripts).

#include "settings/SettingsTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a script reads from or writes into a setting by name: a number or a string.
using SettingScalar = std::variant<int32_t, std::string>;

class CSettings {
public:
    CSettings();
    virtual ~CSettings() = default;
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Integers, strings and byte blocks take their defaults; arrays keep their elements.
    virtual void ResetToDefaults();

    // Called before a change is made; returning false refuses it. `element` is -1 for a
    // whole value. The base class accepts every change.
    virtual bool AcceptChange(int number, int element);

    int Count() const { return static_cast<int>(m_values.size()); }
    static const SettingDescriptor& Descriptor(int number) { return g_settingTable[number]; }
    static int FindByKey(std::string_view key);   // -1 when not in the table
    static int FindById(uint16_t id);             // -1 when not in the table

    // By number. Out-of-kind calls are programming errors and do nothing / give defaults.
    int32_t GetInt(int number) const { return m_values[number].integer; }
    void SetInt(int number, int32_t value) { m_values[number].integer = value; }
    const std::string& GetString(int number) const { return m_values[number].text; }
    void SetString(int number, std::string_view text) { m_values[number].text.assign(text); }
    const uint8_t* GetBytes(int number) const { return m_values[number].bytes.data(); }
    size_t BytesLength(int number) const { return m_values[number].bytes.size(); }
    uint8_t* MutableBytes(int number) { return m_values[number].bytes.data(); }
    void SetBytes(int number, const uint8_t* bytes, size_t length);   // copies at most the block size
    int32_t GetArrayInt(int number, int element) const { return m_values[number].ints[element]; }
    void SetArrayInt(int number, int element, int32_t value) { m_values[number].ints[element] = value; }
    const std::string& GetArrayString(int number, int element) const { return m_values[number].texts[element]; }
    void SetArrayString(int number, int element, std::string_view text) { m_values[number].texts[element].assign(text); }

    // Tab stops held in "TabList", one byte per column of 132.
    void SetTabStop(int column);
    void ClearTabStop(int column);
    void ClearAllTabStops();
    int NextTabStop(int column) const;   // first stop after `column`, -1 if none

    void CopyFrom(const CSettings& other);

    // Copies every value that differs, each through AcceptChange(number, -1). Returns
    // whether anything differed.
    bool ApplyFrom(const CSettings& other);

    // By key name, as scripts use them.
    enum class SetResult { Done, NotFound, Unchanged, Refused };
    std::optional<SettingScalar> GetByName(std::string_view key, int element = -1) const;
    SetResult SetByName(std::string_view key, int element, const SettingScalar& value);

private:
    struct Value {
        int32_t integer = 0;
        std::string text;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> ints;
        std::vector<std::string> texts;
    };
    bool SameValue(int number, const Value& other) const;

    std::vector<Value> m_values;
};
