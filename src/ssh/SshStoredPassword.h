#pragma once
// How a session file keeps the SSH password (the "SshPassword" setting), for both protocol
// versions. The password, behind a 4-byte counter (little-endian) and with its terminating
// zero byte, fills a block of the smallest multiple of 8 bytes above its length + 5, at least
// 16; the rest of the block is zero. The block is encrypted with DES-EDE3-CBC under a fixed key
// and a zero IV, and each byte is written as two letters, 'A' + high nibble and 'A' + low
// nibble. Stored files rely on this format: it must not change.
//
// The encoding hides the password from a casual look at the file; it protects nothing from
// anyone who has the program.
//
// Threads: any; the process-wide counter is atomic.

#include <cstdint>
#include <string>
#include <string_view>

// The stored text of `password` with the counter value `counter`; empty for an empty password.
std::string EncodeStoredPassword(std::string_view password, uint32_t counter);
// The same with the process-wide counter, which starts at 1 and counts every such encoding, so
// that one password stored twice reads differently.
std::string EncodeStoredPassword(std::string_view password);
// The password in a stored text; empty when the text is empty or is no whole number of 8-byte
// blocks of letter pairs.
std::string DecodeStoredPassword(std::string_view text);
