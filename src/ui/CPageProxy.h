#pragma once
// "Telnet Proxy": the Telnet host and port, and the proxy's host and port (kept in "Speed").

#include "ui/CConnectionPage.h"

class CPageTelnet;
class QLineEdit;

class CPageProxy : public CConnectionPage {
    Q_OBJECT

public:
    static constexpr const char* kNoAddress = "Please specify address of both host and proxy.";

    explicit CPageProxy(QSettings& profile, QWidget* parent = nullptr);
    bool Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt) override;

    CPageTelnet* Target() const { return m_target; }
    QLineEdit* ProxyHost() const { return m_proxy; }
    QComboBox* ProxyPort() const { return m_proxyPort; }

private:
    CPageTelnet* m_target;
    QLineEdit* m_proxy;
    QComboBox* m_proxyPort;
};
