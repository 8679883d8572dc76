#pragma once
// Key pairs for the tests of the key store, generated once per test program and protocol
// (generation takes a moment).

#include "ssh/SshUserKey.h"

#include <map>
#include <vector>

inline const SshKeyPair& TestKeyPair(SshProtocol protocol)
{
    static std::map<SshProtocol, SshKeyPair> keys;
    if (!keys.contains(protocol))
        keys[protocol] = GenerateKeyPair(protocol, std::vector<uint8_t>(64, 0x5A));
    return keys[protocol];
}
