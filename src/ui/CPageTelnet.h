#pragma once
// "Telnet Connection": the host (from the recent hosts) and its port.

#include "ui/CConnectionPage.h"

#include <QStringList>

class CPageTelnet : public CConnectionPage {
    Q_OBJECT

public:
    explicit CPageTelnet(QSettings& profile, QWidget* parent = nullptr);
    bool Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt) override;

    QComboBox* Host() const { return m_host; }
    QComboBox* Port() const { return m_port; }
    // Adds the host to the recent hosts and stores the port text.
    void Remember(QSettings& profile);

private:
    QStringList m_recent;
    QComboBox* m_host;
    QComboBox* m_port;
};
