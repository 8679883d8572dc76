#include "terminal/CVTParser.h"

void CVTParser::Reset()
{
    m_state = State::Ground;
    m_dcs = Dcs::Header;
    m_transferMatched = 0;
    m_collector.Clear();
    m_decoder.Reset();
}

void CVTParser::EnterPrinterController()
{
    m_watcher.Reset();
    m_state = State::PrinterController;
}

void CVTParser::LeavePrinterController()
{
    if (m_state == State::PrinterController)
        m_state = State::Ground;
}

void CVTParser::DetectTransfer()
{
    m_transferMatched = 0;
    m_state = State::TransferDetect;
}
