/*
 * A state machine over the host's printer bytes. Watch holds back ESC, ESC [ or CSI, and a
 * following 4 or 5, until the next byte shows whether they form a printer-control sequence. It
 * then either swallows the sequence or replays the held bytes through put, followed by the new
 * byte. m_eightBit records which introducer was seen, so a replay puts back the same form.
 */
#include "print/CPrinterWatcher.h"

namespace {
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t CSI = 0x9B;

// Watcher states: after nothing, after ESC, after an introducer, after "4", after "5".
enum { IDLE, AFTER_ESC, AFTER_INTRODUCER, AFTER_4, AFTER_5 };
}

void CPrinterWatcher::Reset()
{
    m_state = IDLE;
    m_eightBit = false;
}

void CPrinterWatcher::PutIntroducer(const Output& put) const
{
    if (m_eightBit) {
        put(CSI);
    } else {
        put(ESC);
        put('[');
    }
}

bool CPrinterWatcher::Watch(uint8_t b, const Output& put)
{
    switch (m_state) {
    case IDLE:
        if (b == ESC || b == CSI) {
            m_eightBit = b == CSI;
            m_state = b == ESC ? AFTER_ESC : AFTER_INTRODUCER;
        } else {
            put(b);
        }
        return true;
    case AFTER_ESC:
        if (b == '[') {
            m_state = AFTER_INTRODUCER;
            return true;
        }
        put(ESC);
        // After ESC, any byte but [ replays the ESC and then that byte; for example, ESC A gives
        // ESC, then A.
        break;
    case AFTER_INTRODUCER:
        if (b == '4' || b == '5') {
            m_state = b == '4' ? AFTER_4 : AFTER_5;
            return true;
        }
        PutIntroducer(put);
        break;
    case AFTER_4:
    case AFTER_5:
        if (b == 'i') {
            const bool end = m_state == AFTER_4;
            m_state = IDLE;
            // The 4 i sequence gives false; the 5 i sequence is swallowed and gives true.
            return !end;
        }
        PutIntroducer(put);
        // For example, CSI 4 x replays CSI, 4 and then x.
        put(m_state == AFTER_4 ? '4' : '5');
        break;
    }
    // The byte that broke a sequence is passed on as data and not examined again.
    put(b);
    m_state = IDLE;
    return true;
}
