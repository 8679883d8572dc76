#include "transport/CTelnetFilter.h"

#include "platform/EnumTable.h"

namespace {

constexpr uint8_t kNul = 0;
constexpr uint8_t kCr = 13;

// How many bytes at the front of `bytes` are data that need no state: neither IAC nor CR.
size_t PlainDataRun(const uint8_t* bytes, size_t n)
{
    size_t i = 0;
    while (i < n && bytes[i] != TELNET_IAC && bytes[i] != kCr)
        ++i;
    return i;
}

} // namespace

const std::array<CTelnetFilter::Step, CTelnetFilter::kStateCount> CTelnetFilter::kSteps =
    IndexedTable<kStateCount, State, Step>({
        {State::Data, &CTelnetFilter::OnData},
        {State::AfterCr, &CTelnetFilter::OnAfterCr},
        {State::AfterIac, &CTelnetFilter::OnAfterIac},
        {State::Option, &CTelnetFilter::OnOption},
        {State::SubOption, &CTelnetFilter::OnSubOption},
        {State::SubData, &CTelnetFilter::OnSubData},
        {State::SubIac, &CTelnetFilter::OnSubIac},
    });

size_t CTelnetFilter::Filter(uint8_t* bytes, size_t n, ITelnetCommands& commands)
{
    Pass pass{bytes, 0, commands};
    size_t i = 0;
    while (i < n) {
        // Plain data, nearly all of a stream, is kept as a whole run up to the next IAC or CR.
        if (m_state == State::Data) {
            const size_t run = PlainDataRun(bytes + i, n - i);
            pass.EmitRun(bytes + i, run);
            i += run;
            if (i == n)
                break;
        }
        (this->*kSteps[static_cast<size_t>(m_state)])(bytes[i++], pass);
    }
    return pass.kept;
}

void CTelnetFilter::OnData(uint8_t b, Pass& pass)
{
    if (b == TELNET_IAC) {
        m_state = State::AfterIac;
        return;
    }
    pass.Emit(b);
    m_state = b == kCr ? State::AfterCr : State::Data;
}

// The NUL of CR NUL is dropped; anything else is data as usual.
void CTelnetFilter::OnAfterCr(uint8_t b, Pass& pass)
{
    if (b == kNul) {
        m_state = State::Data;
        return;
    }
    OnData(b, pass);
}

void CTelnetFilter::OnAfterIac(uint8_t b, Pass& pass)
{
    m_state = State::Data;
    if (b == TELNET_IAC) {
        pass.Emit(b);
    } else if (b >= TELNET_WILL && b <= TELNET_DONT) {
        m_verb = b;
        m_state = State::Option;
    } else if (b == TELNET_SB) {
        m_state = State::SubOption;
    }
    // Every other command (NOP, GA, ...) is ignored.
}

void CTelnetFilter::OnOption(uint8_t b, Pass& pass)
{
    m_state = State::Data;
    pass.commands.Negotiate(m_verb, b);
}

void CTelnetFilter::OnSubOption(uint8_t b, Pass&)
{
    m_subOption = b;
    m_subCount = 0;
    m_subOverflow = false;
    m_state = State::SubData;
}

void CTelnetFilter::OnSubData(uint8_t b, Pass&)
{
    if (b == TELNET_IAC)
        m_state = State::SubIac;
    else
        Store(b);
}

// IAC SE ends the subnegotiation, IAC IAC is one 255, IAC and any other byte are kept both.
void CTelnetFilter::OnSubIac(uint8_t b, Pass& pass)
{
    if (b == TELNET_SE) {
        m_state = State::Data;
        if (!m_subOverflow)
            pass.commands.Subnegotiate(m_subOption, m_sub.data(), m_subCount);
        return;
    }
    Store(TELNET_IAC);
    if (b != TELNET_IAC)
        Store(b);
    m_state = State::SubData;
}

void CTelnetFilter::Store(uint8_t b)
{
    if (m_subCount == m_sub.size()) {
        m_subOverflow = true;
        return;
    }
    m_sub[m_subCount++] = b;
}
