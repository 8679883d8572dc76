#pragma once
// The two SSH protocol versions the program speaks; the key store keeps one set of keys each.

enum class SshProtocol { V1 = 1, V2 = 2 };
