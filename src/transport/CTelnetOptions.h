#pragma once
// The client's side of Telnet option negotiation: which requests of the host are accepted
// and what is answered. ECHO follows the host (the "LocalEcho" setting is written directly,
// without change notification, so local echo follows at once); TERMINAL-TYPE and NAWS are
// offered when the host asks for them; every other option is refused. The client never
// starts a negotiation of its own.
//
// A request that does not change the state of its option is not acknowledged again, as the
// Telnet RFCs require to keep two parties from answering each other for ever: DO for an
// option already offered, DONT or WONT for one that is off, and the request for a refused
// option after the refusal, until the host has withdrawn it. So a host that repeats itself
// gets no answers to repeat.
//
// Used on the connection's I/O thread only.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CSettings;

class CTelnetOptions {
public:
    explicit CTelnetOptions(CSettings& settings) : m_settings(settings) {}

    // The answer to the host's `verb` (TELNET_DO, TELNET_DONT, TELNET_WILL, TELNET_WONT)
    // for `option`, as bytes to send; empty when nothing is answered. For DO NAWS the answer
    // carries the window size ("Columns", "Lines").
    std::string Negotiate(uint8_t verb, uint8_t option);
    // The answer to a subnegotiation: TERMINAL-TYPE SEND is answered with the name of the
    // "TermID" setting, any other TERMINAL-TYPE subnegotiation with an empty name; other
    // options get nothing.
    std::string Subnegotiate(uint8_t option, const uint8_t* data, size_t n) const;

    // "vt420" for TermID 0 … "vt100" for 5; empty for other values.
    static std::string_view TerminalTypeName(int termId);

private:
    using Handler = std::string (CTelnetOptions::*)(uint8_t verb, uint8_t option);
    // What is sent with the agreement to offer an option; empty for most.
    using Extra = std::string (CTelnetOptions::*)(uint8_t option) const;
    struct OptionRule {
        uint8_t option;
        Handler handler;
        Extra withOffer;
    };
    static const OptionRule kRules[];

    const OptionRule* RuleOf(uint8_t option) const;
    std::string NegotiateEcho(uint8_t verb, uint8_t option);
    std::string NegotiateOffered(uint8_t verb, uint8_t option);
    std::string WindowSize(uint8_t option) const;
    std::string Refuse(uint8_t verb, uint8_t option);

    CSettings& m_settings;
    // Set when the last ECHO request changed nothing; a repetition of it is then ignored.
    bool m_echoGuard = false;
    std::bitset<256> m_offered;       // options the client has agreed to (WILL) and not given up
    std::bitset<256> m_refusedDo;     // DO refused, and not withdrawn (DONT) since
    std::bitset<256> m_refusedWill;   // WILL refused, and not withdrawn (WONT) since
};
