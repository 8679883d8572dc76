#include "ui/CPageSsh.h"

#include "settings/CSettings.h"
#include "settings/SettingsTable.h"
#include "transport/CTransport.h"
#include "ui/CRecentList.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {
const QString kRecent = QStringLiteral("SSH_MRU");
}

CPageSsh::CPageSsh(QSettings& profile, QWidget* parent)
    : CConnectionPage(parent), m_recent(CRecentList::LoadRecent(profile, kRecent)),
      m_host(EditableList(m_recent, m_recent.value(0))),
      m_port(EditableList({QStringLiteral("SSH")},
                          profile.value(ProfileKey("SSH2Port"), QStringLiteral("SSH")).toString())),
      m_ssh1(new QRadioButton(QStringLiteral("SSH &1 (Works for most servers)"))),
      m_ssh2(new QRadioButton(QStringLiteral("SSH &2 (Newer protocol but requires server support)")))
{
    (profile.value(ProfileKey("SSH2Version"), 0).toInt() == 1 ? m_ssh2 : m_ssh1)->setChecked(true);
    auto* group = new QGroupBox(QStringLiteral("SSH2 Connection"));
    auto* form = GroupForm(group);
    form->addRow(QStringLiteral("&Host:"), m_host);
    form->addRow(QStringLiteral("&Port:"), m_port);
    auto* versions = new QGroupBox(QStringLiteral("SSH Protocol Version"));
    auto* versionLayout = new QVBoxLayout(versions);
    versionLayout->addWidget(m_ssh1);
    versionLayout->addWidget(m_ssh2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addWidget(versions);
    layout->addStretch();
}

bool CPageSsh::Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt)
{
    if (!CheckHostAndPort(*m_host, *m_port, settings, prompt))
        return false;
    const bool ssh2 = m_ssh2->isChecked();
    settings.SetInt(Setting::HostType, ssh2 ? HOST_SSH2 : HOST_SSH1);
    CRecentList::AddRecent(m_recent, m_host->currentText().trimmed(), profile, kRecent);
    profile.setValue(ProfileKey("SSH2Port"), m_port->currentText());
    profile.setValue(ProfileKey("SSH2Version"), ssh2 ? 1 : 0);
    return true;
}
