#pragma once
// What the program's command line opens: a session file, or a Telnet session to a host
// given by name and port or as a "telnet:" address, and with which options.
//
// Options are a "-" followed by a letter, in either case: "-E" opens without connecting,
// "-F" takes the target as a session file, "-H" as a host (an optional second argument is
// the port), "-P" opens nothing, "-S" takes the next argument as a script file to run.
// Without "-F" or "-H", a target that names an existing file (or does so with ".ZRN"
// appended) is a session file, and anything else a Telnet address, "host[:port]".

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandLineTarget {
    static constexpr int kTelnetPort = 23;

    enum class Kind { Nothing, SessionFile, Host };
    Kind kind = Kind::Nothing;
    std::string path;                   // SessionFile
    std::string host;                   // Host
    int port = kTelnetPort;             // Host
    std::string scriptFile;             // "-S": run once the session is open; empty for none
    bool openWithoutConnecting = false; // "-E"
};

struct TelnetAddress {
    std::string host;
    int port = CommandLineTarget::kTelnetPort;
};

using FileExists = std::function<bool(const std::string& path)>;

// One command line as text: arguments are double-quoted (the quotes are removed) or run up to
// a space or a tab. nullopt when the command line is wrong: an unknown option, a third
// argument, a port with "-F", a port that is not one.
std::optional<CommandLineTarget> ParseCommandLine(std::string_view text, const FileExists& exists);
// The same from arguments split already (a program's argv): an argument made of "-" and a
// letter is an option, any other is taken as it stands.
std::optional<CommandLineTarget> ParseCommandLine(const std::vector<std::string>& arguments, const FileExists& exists);

// A "telnet:" address: the prefix "telnet:" (any case), a leading "//" and one trailing "/"
// are dropped; "host:port" names the port, a bare host keeps `port`. An IPv6 address is
// written in brackets when a port follows ("[::1]:2323"), and may stand bare without one.
// nullopt when the host is empty or the port is not one.
std::optional<TelnetAddress> ParseTelnetAddress(std::string_view text, int port);
