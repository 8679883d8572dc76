#pragma once
// The receive side of the Telnet protocol: removes the protocol's commands from the bytes a
// host sends and hands each option negotiation and subnegotiation to the caller. One state
// for the connection, kept across calls, so a command may be split anywhere between two
// receives. CR NUL becomes CR; IAC IAC becomes one 255.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Telnet codes.
enum : uint8_t {
    TELNET_SE = 240,
    TELNET_SB = 250,
    TELNET_WILL = 251,
    TELNET_WONT = 252,
    TELNET_DO = 253,
    TELNET_DONT = 254,
    TELNET_IAC = 255,
};
// Options, and the subcommands of TERMINAL-TYPE.
enum : uint8_t {
    TELOPT_ECHO = 1,
    TELOPT_TERMINAL_TYPE = 24,
    TELOPT_NAWS = 31,
    TERMINAL_TYPE_IS = 0,
    TERMINAL_TYPE_SEND = 1,
};

// Where the filter hands the commands it removes.
class ITelnetCommands {
public:
    virtual ~ITelnetCommands() = default;
    // `verb` is TELNET_WILL, TELNET_WONT, TELNET_DO or TELNET_DONT.
    virtual void Negotiate(uint8_t verb, uint8_t option) = 0;
    // The bytes between IAC SB option and IAC SE, with doubled IACs undone.
    virtual void Subnegotiate(uint8_t option, const uint8_t* data, size_t n) = 0;
};

class CTelnetFilter {
public:
    // A subnegotiation longer than this is consumed up to its IAC SE and dropped whole.
    static constexpr size_t kSubnegotiationSize = 256;

    // Count is the number of states, not a state.
    enum class State : uint8_t { Data, AfterCr, AfterIac, Option, SubOption, SubData, SubIac, Count };

    // Removes the commands from the `n` bytes in place, calling `commands` for each as it is
    // completed; returns how many data bytes are left at the front of `bytes`.
    size_t Filter(uint8_t* bytes, size_t n, ITelnetCommands& commands);

    State CurrentState() const { return m_state; }

private:
    struct Pass {
        uint8_t* out;
        size_t kept;
        ITelnetCommands& commands;
        void Emit(uint8_t b) { out[kept++] = b; }
        // `run` lies in the same buffer at or after the write position.
        void EmitRun(const uint8_t* run, size_t n)
        {
            if (run != out + kept)
                std::memmove(out + kept, run, n);
            kept += n;
        }
    };
    using Step = void (CTelnetFilter::*)(uint8_t b, Pass& pass);
    static constexpr size_t kStateCount = static_cast<size_t>(State::Count);
    // The step of each state, indexed by the state.
    static const std::array<Step, kStateCount> kSteps;

    void OnData(uint8_t b, Pass& pass);
    void OnAfterCr(uint8_t b, Pass& pass);
    void OnAfterIac(uint8_t b, Pass& pass);
    void OnOption(uint8_t b, Pass& pass);
    void OnSubOption(uint8_t b, Pass& pass);
    void OnSubData(uint8_t b, Pass& pass);
    void OnSubIac(uint8_t b, Pass& pass);
    void Store(uint8_t b);

    State m_state = State::Data;
    uint8_t m_verb = 0;        // of the negotiation being collected
    uint8_t m_subOption = 0;   // of the subnegotiation being collected
    std::array<uint8_t, kSubnegotiationSize> m_sub{};
    size_t m_subCount = 0;
    bool m_subOverflow = false;
};
