#pragma once
// Host output for the tests that flood sessions: a mixed stream, and a tail whose page
// depends on nothing before it.

#include <cstdio>
#include <random>
#include <string>

// Numbered lines in colours, cursor moves, erasures, lines inserted in a scrolling region,
// column-mode switches, answerback requests (each answer holds one ']') and cursor reports.
inline std::string FloodStream(size_t size, int& enquiries)
{
    std::mt19937 generator(20261213);
    const auto random = [&generator] { return static_cast<unsigned>(generator()); };
    std::string out;
    char piece[96];
    for (int line = 0; out.size() < size; ++line) {
        const unsigned kind = random() % 16;
        int length = 0;
        if (kind < 8)
            length = std::snprintf(piece, sizeof piece, "\x1b[%um%06d the quick brown fox jumps\x1b[0m\r\n",
                                   30 + random() % 8, line);
        else if (kind < 10)
            length = std::snprintf(piece, sizeof piece, "\x1b[%u;%uHmoved %d", 1 + random() % 30, 1 + random() % 140, line);
        else if (kind == 10)
            length = std::snprintf(piece, sizeof piece, "\x1b[%uJ\x1b[K", random() % 3);
        else if (kind == 11)
            length = std::snprintf(piece, sizeof piece, "\x1b[%u;%ur\x1b[2L\x1b[r", 2 + random() % 5, 10 + random() % 10);
        else if (kind == 12)
            length = std::snprintf(piece, sizeof piece, "\x1b[6n");
        else if (kind == 13 && random() % 32 == 0)
            length = std::snprintf(piece, sizeof piece, "\x1b[?3%c", random() % 2 ? 'h' : 'l');
        else if (kind >= 14) {
            length = std::snprintf(piece, sizeof piece, "\x05");
            ++enquiries;
        }
        out.append(piece, static_cast<size_t>(length));
    }
    return out;
}

// A soft reset and 80 columns, then numbered lines: the page this leaves depends on nothing
// that came before it, whatever the settings were changed to meanwhile. It ends with an
// answerback request: its answer tells the host that the session has taken in everything.
inline std::string FloodTail()
{
    std::string out = "\x1b[!p\x1b[?3l\x1b[H\x1b[2J";
    char line[32];
    for (int i = 0; i < 60; ++i)
        out.append(line, static_cast<size_t>(std::snprintf(line, sizeof line, "T%04d end of the flood\r\n", i)));
    return out + "last\x05";
}
