#pragma once
// The ZFILE subpacket: the file's name, NUL, then its information as text, "length
// [modification-time [mode ...]]" with the length in decimal and the time in octal seconds
// since 1970, then NUL. Peers may send fewer fields, or none.
//
// Threads: pure functions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct ZModemFileInfo {
    std::string name;        // as sent, folder parts and all
    int64_t size = -1;       // -1: not given
    int64_t modified = -1;   // seconds since 1970; -1: not given

    bool operator==(const ZModemFileInfo&) const = default;
};

// What a received ZFILE subpacket says; fields that are missing or malformed stay -1.
ZModemFileInfo ParseFileInfo(std::span<const uint8_t> subpacket);
// The subpacket for a file to send.
std::string FormatFileInfo(const ZModemFileInfo& info);
