#include "transport/PortText.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr int kLargestPort = 65535;

constexpr std::pair<std::string_view, int> kServices[] = {
    {"Telnet", 23}, {"SSH", 22}, {"Finger", 79}, {"Systat", 11}, {"Echo", 7},
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}

} // namespace

int PortFromText(std::string_view text)
{
    const auto* service = std::find_if(std::begin(kServices), std::end(kServices),
                                       [text](const auto& s) { return SameIgnoringCase(s.first, text); });
    if (service != std::end(kServices))
        return service->second;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        port = port * 10 + (c - '0');
        if (port > kLargestPort)
            return -1;
    }
    return port;
}

std::string PortToText(int port)
{
    const auto* service = std::find_if(std::begin(kServices), std::end(kServices),
                                       [port](const auto& s) { return s.second == port; });
    return service != std::end(kServices) ? std::string(service->first) : std::to_string(port);
}
