#pragma once
// "Modem Connection": the modem (from the installed data-modem lines) and the telephone
// number (from the recent numbers). Without a modem a notice replaces the modem list and
// "Configure..." is disabled.

#include "ui/CConnectionPage.h"

#include <QStringList>

class QLabel;
class QPushButton;

class CPageModem : public CConnectionPage {
    Q_OBJECT

public:
    static constexpr const char* kBadNumber = "Invalid character in phone number.";
    static constexpr const char* kNoModem = "No modem installed. Please use Control Panel to install your modem.";

    // `modems`: the names of the installed modem lines.
    CPageModem(QSettings& profile, const QStringList& modems, QWidget* parent = nullptr);
    bool Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt) override;

    QComboBox* Modem() const { return m_modem; }
    QComboBox* Number() const { return m_number; }
    QLabel* Notice() const { return m_notice; }
    QPushButton* Configure() const { return m_configure; }

private:
    QStringList m_recent;
    QComboBox* m_modem;
    QLabel* m_notice;
    QPushButton* m_configure;
    QComboBox* m_number;
};
