#include "ui/MouseReport.h"

#include <cstdio>

namespace {

struct ActionCodes {
    char button;   // the ESC [ M button byte; 0: not reported that way
    int event;     // the locator report's event
};

// By MouseAction.
constexpr ActionCodes kCodes[] = {
    {0x23, 2},   // left down
    {0x20, 3},   // left up
    {0x21, 6},   // right down
    {0x20, 7},   // right up
    {0, 1},      // move
};

} // namespace

std::string MouseReport(int mode, MouseAction action, int held, int row, int column)
{
    const ActionCodes& codes = kCodes[static_cast<int>(action)];
    if (mode == 1 && codes.button != 0)
        return {'\x1b', '[', 'M', codes.button, static_cast<char>(column + 33), static_cast<char>(row + 33)};
    if (mode == 2) {
        char report[48];
        std::snprintf(report, sizeof report, "\x1b[%d;%d;%d;%d&w", codes.event, held, row + 1, column + 1);
        return report;
    }
    return {};
}
