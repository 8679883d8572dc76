#include "transport/CTelnetOptions.h"

#include "settings/CSettings.h"
#include "transport/CTelnetFilter.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr std::string_view kTerminalTypeNames[] = {"vt420", "vt320", "vt220", "vt102", "vt101", "vt100"};

// Accepting answers a request with its agreeing verb; refusing DO and DONT is WONT, refusing
// WILL and WONT is DONT.
constexpr std::pair<uint8_t, uint8_t> kAccept[] = {
    {TELNET_WILL, TELNET_DO}, {TELNET_WONT, TELNET_DONT}, {TELNET_DO, TELNET_WILL}, {TELNET_DONT, TELNET_WONT},
};

std::string Command(uint8_t verb, uint8_t option)
{
    return {static_cast<char>(TELNET_IAC), static_cast<char>(verb), static_cast<char>(option)};
}

std::string Accept(uint8_t verb, uint8_t option)
{
    const auto* answer = std::find_if(std::begin(kAccept), std::end(kAccept),
                                      [verb](const auto& a) { return a.first == verb; });
    return Command(answer->second, option);
}

// A 16-bit value of a subnegotiation, high byte first, an IAC byte doubled.
void AppendWord(std::string& out, int value)
{
    for (const int shift : {8, 0}) {
        const char b = static_cast<char>((value >> shift) & 0xFF);
        out += b;
        if (static_cast<uint8_t>(b) == TELNET_IAC)
            out += b;
    }
}

std::string Subnegotiation(uint8_t option, std::string_view body)
{
    std::string out{static_cast<char>(TELNET_IAC), static_cast<char>(TELNET_SB), static_cast<char>(option)};
    out.append(body);
    out += static_cast<char>(TELNET_IAC);
    out += static_cast<char>(TELNET_SE);
    return out;
}

} // namespace

const CTelnetOptions::OptionRule CTelnetOptions::kRules[] = {
    {TELOPT_ECHO, &CTelnetOptions::NegotiateEcho, nullptr},
    {TELOPT_TERMINAL_TYPE, &CTelnetOptions::NegotiateOffered, nullptr},
    {TELOPT_NAWS, &CTelnetOptions::NegotiateOffered, &CTelnetOptions::WindowSize},
};

std::string_view CTelnetOptions::TerminalTypeName(int termId)
{
    const bool known = termId >= 0 && termId < static_cast<int>(std::size(kTerminalTypeNames));
    return known ? kTerminalTypeNames[termId] : std::string_view();
}

std::string CTelnetOptions::Negotiate(uint8_t verb, uint8_t option)
{
    if (verb < TELNET_WILL || verb > TELNET_DONT)
        return {};
    const OptionRule* rule = RuleOf(option);
    return (this->*(rule ? rule->handler : &CTelnetOptions::Refuse))(verb, option);
}

const CTelnetOptions::OptionRule* CTelnetOptions::RuleOf(uint8_t option) const
{
    const auto* rule = std::find_if(std::begin(kRules), std::end(kRules),
                                    [option](const OptionRule& r) { return r.option == option; });
    return rule != std::end(kRules) ? rule : nullptr;
}

// DO and WONT ask the client to echo, DONT and WILL say that the host echoes. A request that
// changes the mode is always answered; one that changes nothing is answered once.
std::string CTelnetOptions::NegotiateEcho(uint8_t verb, uint8_t option)
{
    const int32_t wanted = verb == TELNET_DO || verb == TELNET_WONT ? 1 : 0;
    const int32_t current = m_settings.GetInt(Setting::LocalEcho) != 0 ? 1 : 0;
    if (current == wanted && m_echoGuard)
        return {};
    m_echoGuard = current == wanted;
    m_settings.SetInt(Setting::LocalEcho, wanted);
    return Accept(verb, option);
}

// TERMINAL-TYPE and NAWS: the client offers them when asked (DO) and gives them up when told
// (DONT); a request for the state they are in already is not answered, and WILL and WONT,
// which would be the host's to perform, are ignored.
std::string CTelnetOptions::NegotiateOffered(uint8_t verb, uint8_t option)
{
    const bool wanted = verb == TELNET_DO;
    if ((verb != TELNET_DO && verb != TELNET_DONT) || m_offered.test(option) == wanted)
        return {};
    m_offered.set(option, wanted);
    const Extra extra = wanted ? RuleOf(option)->withOffer : nullptr;
    return Accept(verb, option) + (extra ? (this->*extra)(option) : std::string());
}

// The size goes with the agreement and is not sent again when it changes later.
std::string CTelnetOptions::WindowSize(uint8_t option) const
{
    std::string size;
    AppendWord(size, m_settings.GetInt(Setting::Columns));
    AppendWord(size, m_settings.GetInt(Setting::Lines));
    return Subnegotiation(option, size);
}

// DO and WILL are refused once; repeating them changes nothing and is not answered until the
// host has withdrawn the request (DONT, WONT), which itself needs no answer.
std::string CTelnetOptions::Refuse(uint8_t verb, uint8_t option)
{
    std::bitset<256>& refused = verb == TELNET_DO || verb == TELNET_DONT ? m_refusedDo : m_refusedWill;
    if (verb == TELNET_DONT || verb == TELNET_WONT) {
        refused.reset(option);
        return {};
    }
    if (refused.test(option))
        return {};
    refused.set(option);
    return Command(verb == TELNET_DO ? TELNET_WONT : TELNET_DONT, option);
}

std::string CTelnetOptions::Subnegotiate(uint8_t option, const uint8_t* data, size_t n) const
{
    if (option != TELOPT_TERMINAL_TYPE)
        return {};
    if (n >= 1 && data[0] == TERMINAL_TYPE_SEND) {
        std::string body(1, static_cast<char>(TERMINAL_TYPE_IS));
        body.append(TerminalTypeName(m_settings.GetInt(Setting::TermID)));
        return Subnegotiation(option, body);
    }
    return Subnegotiation(option, {});
}
