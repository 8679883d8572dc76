#pragma once
// "Serial Port Connection": the port name, speed, parity, stop bits, data length and flow
// control.

#include "ui/CConnectionPage.h"

#include <array>

class CPageSerial : public CConnectionPage {
    Q_OBJECT

public:
    static constexpr const char* kBadPortName = "Invalid comm port name.";
    static constexpr const char* kBadSpeed = "Invalid baud rate.";

    // The fixed lists, in their table order.
    enum Choice { Parity, StopBits, DataLength, FlowControl, ChoiceCount };

    explicit CPageSerial(QSettings& profile, QWidget* parent = nullptr);
    bool Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt) override;

    QComboBox* PortName() const { return m_port; }
    QComboBox* Speed() const { return m_speed; }
    QComboBox* List(Choice choice) const { return m_choices[choice]; }

    // The number n of a port name "COMn" (any case, n >= 1); 0 when it is not one.
    static int PortNumber(const QString& name);

private:
    QComboBox* m_port;
    QComboBox* m_speed;
    std::array<QComboBox*, ChoiceCount> m_choices{};
};
