#pragma once
// "SSH2 Connection": the host (from the recent SSH hosts), its port and the protocol version.

#include "ui/CConnectionPage.h"

#include <QStringList>

class QRadioButton;

class CPageSsh : public CConnectionPage {
    Q_OBJECT

public:
    explicit CPageSsh(QSettings& profile, QWidget* parent = nullptr);
    bool Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt) override;

    QComboBox* Host() const { return m_host; }
    QComboBox* Port() const { return m_port; }
    QRadioButton* Ssh2() const { return m_ssh2; }

private:
    QStringList m_recent;
    QComboBox* m_host;
    QComboBox* m_port;
    QRadioButton* m_ssh1;
    QRadioButton* m_ssh2;
};
