#pragma once
// The text forms of keys, written for export and backup and read back from key files. Every
// line ends with CR LF, but for OpenSSH's one-line form.
// - SSH2 public key: "---- BEGIN SSH2 PUBLIC KEY ----", "Subject: <name>", the base64 text of
//   the public key blob in lines of 70 characters, "---- END SSH2 PUBLIC KEY ----" (the
//   RFC 4716 layout).
// - SSH2 and SSH1 encrypted private keys: the same layout between "---- BEGIN SSH2 ENCRYPTED
//   PRIVATE KEY ----" (or SSH1) and its END line, around the encrypted user key record.
// - SSH1 public key: one line "<bits of n> <e> <n> <name>", numbers in decimal.
// - SSH2 public key in OpenSSH's one-line form (authorized_keys, ".pub" files): "<key type>
//   <base64 of the blob> <comment>" and LF.
//
// Reading takes the block of the requested kind from anywhere in the text (up to its END
// line). Its header lines are RFC 4716 headers: "Subject:" gives the name (the rest of its
// line, leading spaces skipped) and must be there; any other header is passed over, a value
// in double quotes running to the closing quote (backslash escapes a character) and an
// unquoted value continuing on the next line when it ends with a backslash. The body is
// base64 in which every character outside the alphabet and "=" is ignored; decoding stops at
// the first group that starts with "=". A block without its markers, without "Subject:",
// with an unterminated quoted header value or without key bytes is invalid; so is an SSH1
// public key line whose bit count is outside 512..1024 or differs from the modulus's.
//
// Threads: none; these are functions of their arguments (ReadKeyFile reads the file).

#include "ssh/CByteBlock.h"
#include "ssh/SshProtocolVersion.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class SshKeyKind { Public, Private };

// A key as a key file holds it: the name it is stored under and the public key blob or the
// encrypted user key record.
struct SshNamedKey {
    std::string name;
    CByteBlock blob;
};

// RFC 2045 base64 with "=" padding, on one line.
std::string EncodeBase64(std::span<const uint8_t> bytes);
// Decodes as key files are read (above): what is not base64 is ignored.
CByteBlock DecodeBase64(std::string_view text);

// The key text of `blob` under `name`. Only an SSH1 public key blob that is not two mpints
// (n, e) has none.
std::optional<std::string> FormatKeyText(SshProtocol protocol, SshKeyKind kind, std::span<const uint8_t> blob,
                                         std::string_view name);

// The one-line OpenSSH form of an SSH2 public key blob; nullopt when the blob does not start
// with a printable key type name or the comment holds a line break.
std::optional<std::string> FormatOpenSshPublicKey(std::span<const uint8_t> blob, std::string_view comment);

// The key of the requested kind in `text`; nullopt when the text holds no valid one.
std::optional<SshNamedKey> ParseKeyText(std::string_view text, SshProtocol protocol, SshKeyKind kind);

// What reading a key file gave: the key, or the error to show ("Invalid public key file
// format.", "Invalid private key file format.", or why the file cannot be read).
struct SshKeyFile {
    std::optional<SshNamedKey> key;
    std::string error;
};
SshKeyFile ReadKeyFile(const std::string& path, SshProtocol protocol, SshKeyKind kind);
