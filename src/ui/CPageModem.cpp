#include "ui/CPageModem.h"

#include "settings/CSettings.h"
#include "settings/SettingsTable.h"
#include "transport/CTransport.h"
#include "ui/CRecentList.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {
const QString kRecent = QStringLiteral("ModemMRU");
const QString kNumberCharacters = QStringLiteral("0123456789,()-. ");
} // namespace

CPageModem::CPageModem(QSettings& profile, const QStringList& modems, QWidget* parent)
    : CConnectionPage(parent), m_recent(CRecentList::LoadRecent(profile, kRecent)), m_modem(new QComboBox),
      m_notice(new QLabel(QString::fromLatin1(kNoModem))), m_configure(new QPushButton(QStringLiteral("&Configure..."))),
      m_number(EditableList(m_recent, profile.value(ProfileKey("PhoneNum")).toString()))
{
    m_modem->addItems(modems);
    m_modem->setCurrentIndex(profile.value(ProfileKey("ModemID"), 0).toInt());
    m_notice->setWordWrap(true);
    m_configure->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_configure->setEnabled(!modems.isEmpty());
    auto* group = new QGroupBox(QStringLiteral("Modem Connection"));
    auto* form = GroupForm(group);
    form->addRow(QStringLiteral("&Modem:"), m_modem);
    form->addRow(m_notice);
    form->addRow(QString(), m_configure);
    form->addRow(QStringLiteral("&Phone Number:"), m_number);
    form->setRowVisible(m_modem, !modems.isEmpty());
    form->setRowVisible(m_notice, modems.isEmpty());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
}

bool CPageModem::Check(CSettings& settings, QSettings& profile, IUserPrompt& prompt)
{
    const QString number = m_number->currentText();
    for (const QChar c : number) {
        if (!kNumberCharacters.contains(c))
            return Refuse(prompt, kBadNumber);
    }
    const int modem = m_modem->currentIndex() < 0 ? 0 : m_modem->currentIndex();
    settings.SetInt(Setting::HostType, HOST_MODEM);
    settings.SetInt(Setting::Port, modem);
    settings.SetString(Setting::HostName, number.toStdString());
    profile.setValue(ProfileKey("ModemID"), modem);
    profile.setValue(ProfileKey("PhoneNum"), number);
    CRecentList::AddRecent(m_recent, number, profile, kRecent);
    return true;
}
