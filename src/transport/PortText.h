#pragma once
// The port field of the connection settings: well-known service names or decimal digits.

#include <string>
#include <string_view>

// A service name ("Telnet" 23, "SSH" 22, "Finger" 79, "Systat" 11, "Echo" 7, in any case)
// gives its number; decimal digits give their value (an empty text gives 0); anything else,
// a value beyond the largest port included, gives -1.
int PortFromText(std::string_view text);

// The service name of a well-known port, otherwise the number in decimal.
std::string PortToText(int port);
