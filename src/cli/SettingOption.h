#pragma once
// "--set Key=Value" and "--set Key[i]=Value": a setting changed by key name, exactly as a
// script's property assignment would change it (strings in the key-string notation).

#include <string>
#include <string_view>

class CSettings;

// Returns an empty string on success, else the error to show.
std::string ApplySettingOption(CSettings& settings, std::string_view option);
