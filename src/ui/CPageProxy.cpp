#include "ui/CPageProxy.h"

#include "settings/CSettings.h"
#include "settings/SettingsTable.h"
#include "transport/CTransport.h"
#include "ui/CPageTelnet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

CPageProxy::CPageProxy(QSettings& profile, QWidget* parent)
    : CConnectionPage(parent), m_target(new CPageTelnet(profile)),
      m_proxy(new QLineEdit(profile.value(ProfileKey("Proxy")).toString())),
      m_proxyPort(EditableList({QStringLiteral("Telnet")},
                               profile.value(ProfileKey("ProxyPort"), QStringLiteral("Telnet")).toString()))
{
    auto* group = new QGroupBox(QStringLiteral("Proxy"));
    auto* form = GroupForm(group);
    form->addRow(QStringLiteral("H&ost:"), m_proxy);
    form->addRow(QStringLiteral("Po&rt:"), m_proxyPort);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_target);
    layout->addWidget(group);
    layout->addStretch();
}

bool CPageProxy::Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt)
{
    const QString host = m_target->Host()->currentText().trimmed();
    const QString proxy = m_proxy->text().trimmed();
    if (host.isEmpty() || proxy.isEmpty())
        return Refuse(prompt, kNoAddress);
    const int port = PortOf(m_target->Port()->currentText());
    const int proxyPort = PortOf(m_proxyPort->currentText());
    if (port == 0 || proxyPort == 0)
        return Refuse(prompt, kBadPort);
    settings.SetString(Setting::HostName, host.toStdString());
    settings.SetString(Setting::Proxy, proxy.toStdString());
    settings.SetInt(Setting::Port, port);
    settings.SetInt(Setting::Speed, proxyPort);
    settings.SetInt(Setting::HostType, HOST_TELNET);
    m_target->Remember(profile);
    profile.setValue(ProfileKey("Proxy"), proxy);
    profile.setValue(ProfileKey("ProxyPort"), m_proxyPort->currentText());
    return true;
}
