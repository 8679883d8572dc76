// The port field's text: service names in any case, decimal digits, and what is not a port.

#include "transport/PortText.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* text;
    int port;
};

TEST(PortText, TextToPort)
{
    const TextCase cases[] = {
        {"Telnet", 23}, {"telnet", 23}, {"TELNET", 23}, {"SSH", 22}, {"ssh", 22}, {"Finger", 79},
        {"Systat", 11}, {"echo", 7},    {"2323", 2323}, {"0", 0},     {"", 0},      {"65535", 65535},
        {"007", 7},     {"2a", -1},     {"-1", -1},     {" 23", -1},  {"23 ", -1},  {"+23", -1},
        {"65536", -1},  {"99999999999", -1}, {"Telnets", -1}, {"tel", -1},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(PortFromText(c.text), c.port) << '"' << c.text << '"';
}

TEST(PortText, PortToText)
{
    const TextCase cases[] = {
        {"Telnet", 23}, {"SSH", 22}, {"Finger", 79}, {"Systat", 11}, {"Echo", 7}, {"2323", 2323}, {"0", 0}, {"24", 24},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(PortToText(c.port), c.text) << c.port;
        EXPECT_EQ(PortFromText(PortToText(c.port)), c.port) << c.port;
    }
}

} // namespace
