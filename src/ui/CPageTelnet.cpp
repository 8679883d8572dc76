#include "ui/CPageTelnet.h"

#include "settings/CSettings.h"
#include "settings/SettingsTable.h"
#include "transport/CTransport.h"
#include "ui/CRecentList.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSettings>
#include <QVBoxLayout>

namespace {
const QString kRecent = QStringLiteral("HostMRU");
}

CPageTelnet::CPageTelnet(QSettings& profile, QWidget* parent)
    : CConnectionPage(parent), m_recent(CRecentList::LoadRecent(profile, kRecent)),
      m_host(EditableList(m_recent, m_recent.value(0))),
      m_port(EditableList({QStringLiteral("Telnet"), QStringLiteral("Echo")},
                          profile.value(ProfileKey("TelnetPort"), QStringLiteral("Telnet")).toString()))
{
    auto* group = new QGroupBox(QStringLiteral("Telnet Connection"));
    auto* form = GroupForm(group);
    form->addRow(QStringLiteral("&Host:"), m_host);
    form->addRow(QStringLiteral("&Port:"), m_port);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
}

bool CPageTelnet::Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt)
{
    if (!CheckHostAndPort(*m_host, *m_port, settings, prompt))
        return false;
    settings.SetInt(Setting::HostType, HOST_TELNET);
    Remember(profile);
    return true;
}

void CPageTelnet::Remember(QSettings& profile)
{
    CRecentList::AddRecent(m_recent, m_host->currentText().trimmed(), profile, kRecent);
    profile.setValue(ProfileKey("TelnetPort"), m_port->currentText());
}
