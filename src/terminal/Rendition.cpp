#include "terminal/Rendition.h"

#include "terminal/CScreenBuffer.h"

#include <array>

namespace {

constexpr uint16_t kForegroundColour[10] = {0, 9, 10, 12, 11, 13, 14, 7, 7, 7};   // 30..39 (38 unused)
constexpr uint16_t kBackgroundColour[10] = {0, 1, 2, 4, 3, 5, 6, 7, 0, 0};        // 40..49 (48 unused)

int Foreground(uint16_t attr) { return (attr >> 8) & 15; }
int Background(uint16_t attr) { return (attr >> 12) & 15; }
uint16_t WithForeground(uint16_t attr, int index) { return static_cast<uint16_t>((attr & ~ATTR_FG_MASK) | (index << 8)); }
uint16_t WithBackground(uint16_t attr, int index) { return static_cast<uint16_t>((attr & ~ATTR_BG_MASK) | (index << 12)); }
uint16_t ExchangeColours(uint16_t attr) { return WithBackground(WithForeground(attr, Background(attr)), Foreground(attr)); }

// A foreground colour index as bold shows it.
int Brightened(uint16_t attr, int index) { return (attr & ATTR_BOLD) && index == 7 ? 15 : index; }

// Parameters from here on change nothing.
constexpr int kFirstInertParameter = 50;

// What the rule does depends on the reverse and bold bits and the foreground colour; every
// other bit is kept, moved by the colour exchange, or replaced by a constant.
constexpr uint16_t kStateBits = ATTR_REVERSE | ATTR_BOLD | ATTR_FG_MASK;
constexpr int kStates = 64;

// Reverse in bit 0, bold in bit 1, the foreground in bits 2-5.
int StateOf(uint16_t attr)
{
    return ((attr >> 3) & 1) | ((attr & ATTR_BOLD) << 1) | ((attr >> 6) & 0x3C);
}

uint16_t AttributeOfState(int state)
{
    return static_cast<uint16_t>(((state & 1) ? ATTR_REVERSE : 0) | ((state & 2) ? ATTR_BOLD : 0) | ((state >> 2) << 8));
}

// One parameter's effect for one state: attr -> (exchange ? ExchangeColours(attr) : attr) & keep | set.
struct RenditionStep {
    uint16_t keep = 0xFFFF;
    uint16_t set = 0;
    bool exchange = false;
};

// Derives the step from the rule with two probes that differ in every bit outside the state:
// bits that follow the probe are kept, bits that do not are constants.
RenditionStep CompileStep(int parameter, int state)
{
    const uint16_t low = AttributeOfState(state);
    const auto high = static_cast<uint16_t>(low | static_cast<uint16_t>(~kStateBits));
    const uint16_t lowResult = RenditionRule(low, parameter);
    const uint16_t highResult = RenditionRule(high, parameter);

    RenditionStep step;
    // The exchange is the one way a bit outside the state can reach the foreground.
    step.exchange = Foreground(lowResult) != Foreground(highResult);
    const uint16_t lowSource = step.exchange ? ExchangeColours(low) : low;
    const uint16_t highSource = step.exchange ? ExchangeColours(high) : high;
    const auto varying = static_cast<uint16_t>(lowSource ^ highSource);
    step.keep = static_cast<uint16_t>(varying & (lowResult ^ highResult));
    step.set = static_cast<uint16_t>(lowResult & ~step.keep);
    return step;
}

using StepTable = std::array<std::array<RenditionStep, kStates>, kFirstInertParameter>;

StepTable CompileSteps()
{
    StepTable table;
    for (int parameter = 0; parameter < kFirstInertParameter; ++parameter)
        for (int state = 0; state < kStates; ++state)
            table[parameter][state] = CompileStep(parameter, state);
    return table;
}

const StepTable kSteps = CompileSteps();

} // namespace

uint16_t RenditionRule(uint16_t attr, int parameter)
{
    const bool reverse = attr & ATTR_REVERSE;
    switch (parameter) {
    case 0:
        return static_cast<uint16_t>((attr & (ATTR_PROTECTED | ATTR_LINEDRAW | ATTR_SOFTFONT)) | ATTR_DEFAULT);
    case 1:
        if (attr & ATTR_BOLD)
            return attr;
        attr |= ATTR_BOLD;
        return Foreground(attr) >= 1 && Foreground(attr) <= 7 ? WithForeground(attr, Foreground(attr) + 8) : attr;
    case 4:
        return attr | ATTR_UNDERLINE;
    case 5:
        return attr | ATTR_BLINK;
    case 7:
        return reverse ? attr : static_cast<uint16_t>(ExchangeColours(attr) | ATTR_REVERSE);
    case 22:
        attr &= ~ATTR_BOLD;
        return Foreground(attr) > 8 ? WithForeground(attr, Foreground(attr) - 8) : attr;
    case 24:
        return attr & ~ATTR_UNDERLINE;
    case 25:
        return attr & ~ATTR_BLINK;
    case 27:
        return reverse ? static_cast<uint16_t>(ExchangeColours(attr) & ~ATTR_REVERSE) : attr;
    default:
        break;
    }
    if ((parameter >= 30 && parameter <= 37) || parameter == 39) {
        const int index = kForegroundColour[parameter - 30];
        return reverse ? WithBackground(attr, index) : WithForeground(attr, Brightened(attr, index));
    }
    if ((parameter >= 40 && parameter <= 47) || parameter == 49) {
        const int index = kBackgroundColour[parameter - 40];
        return reverse ? WithForeground(attr, Brightened(attr, index)) : WithBackground(attr, index);
    }
    return attr;
}

uint16_t ApplyRendition(uint16_t attr, int parameter)
{
    if (static_cast<unsigned>(parameter) >= kFirstInertParameter)
        return attr;
    const RenditionStep& step = kSteps[parameter][StateOf(attr)];
    const uint16_t source = step.exchange ? ExchangeColours(attr) : attr;
    return static_cast<uint16_t>((source & step.keep) | step.set);
}
