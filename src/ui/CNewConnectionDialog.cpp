#include "ui/CNewConnectionDialog.h"

#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/CTemplateStore.h"
#include "settings/SettingsTable.h"
#include "ssh/SshSessionDefaults.h"
#include "terminal/CharsetTables.h"
#include "transport/CTransport.h"
#include "ui/CPageModem.h"
#include "ui/CPageProxy.h"
#include "ui/CPageSerial.h"
#include "ui/CPageSsh.h"
#include "ui/CPageTelnet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <langinfo.h>

#include <array>
#include <cstring>

namespace {

template <class Page>
CConnectionPage* MakePage(QSettings& profile, IUserPrompt&)
{
    return new Page(profile);
}

CConnectionPage* MakeModemPage(QSettings& profile, IUserPrompt& prompt)
{
    return new CPageModem(profile, CPageModem::ConfiguredModems(), prompt);
}

// The types offered, in the order shown. A type without a page writes its "HostType" on OK.
struct TypeInfo {
    const char* name;
    CConnectionPage* (*makePage)(QSettings& profile, IUserPrompt& prompt);
    int hostType;
};

constexpr std::array<TypeInfo, 6> kTypes{{
    {"Telnet", &MakePage<CPageTelnet>, HOST_TELNET},
    {"Serial", &MakePage<CPageSerial>, HOST_SERIAL},
    {"Modem", &MakeModemPage, HOST_MODEM},
    {"Telnet Proxy", &MakePage<CPageProxy>, HOST_TELNET},
    {"SSH", &MakePage<CPageSsh>, HOST_SSH2},
    {"Local", nullptr, HOST_ECHO},
}};

const QString kTypeValue = QStringLiteral("Transport/Type");

// Hosts reached over the network run in a UTF-8 locale nearly always; when this program does
// too (its LC_CTYPE, as Qt sets it from the environment), their sessions start in UTF-8.
bool NetworkSessionsStartInUtf8(int hostType)
{
    const bool network = hostType == HOST_TELNET || hostType == HOST_SSH2 || hostType == HOST_SSH1;
    return network && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

} // namespace

CNewConnectionDialog::CNewConnectionDialog(CSettings& settings, CKeyMap& keyMap, QSettings& profile,
                                           const CTemplateStore& templates, IUserPrompt& prompt, QWidget* parent,
                                           EditSettings editSettings)
    : QDialog(parent), m_settings(settings), m_keyMap(keyMap), m_profile(profile), m_templates(templates),
      m_prompt(prompt), m_editSettings(std::move(editSettings)), m_type(new QComboBox), m_template(new QComboBox),
      m_settingsButton(new QPushButton(QStringLiteral("&Settings..."))), m_pageArea(new QVBoxLayout),
      m_pages(kTypes.size(), nullptr)
{
    setWindowTitle(QStringLiteral("New Connection"));
    // Wide enough for every page, so that changing the type does not resize the dialog.
    setMinimumWidth(480);
    for (const TypeInfo& type : kTypes)
        m_type->addItem(QString::fromLatin1(type.name));
    for (const std::string& name : templates.Names())
        m_template->addItem(QString::fromStdString(name));
    m_template->setCurrentIndex(-1);
    m_template->setMinimumContentsLength(12);
    m_template->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_settingsButton->setEnabled(static_cast<bool>(m_editSettings));

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Connection &Type:"), m_type);
    auto* templateLabel = new QLabel(QStringLiteral("Use &Template:"));
    templateLabel->setBuddy(m_template);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_settingsButton);
    bottom->addStretch();
    bottom->addWidget(templateLabel);
    bottom->addWidget(m_template, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(m_pageArea, 1);
    layout->addLayout(bottom);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CNewConnectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewConnectionDialog::reject);
    connect(m_type, &QComboBox::currentIndexChanged, this, &CNewConnectionDialog::ShowType);
    connect(m_template, &QComboBox::activated, this, &CNewConnectionDialog::LoadTemplate);
    connect(m_settingsButton, &QPushButton::clicked, this, &CNewConnectionDialog::EditSettingsSheet);

    const int type = profile.value(kTypeValue, 0).toInt();
    m_type->setCurrentIndex(type >= 0 && type < m_type->count() ? type : 0);
    ShowType(m_type->currentIndex());
}

CConnectionPage* CNewConnectionDialog::Page() const
{
    const int index = m_type->currentIndex();
    return index < 0 ? nullptr : m_pages[index];
}

void CNewConnectionDialog::ShowType(int index)
{
    for (CConnectionPage* page : m_pages) {
        if (page != nullptr)
            page->hide();
    }
    if (index >= 0 && kTypes[index].makePage != nullptr) {
        if (m_pages[index] == nullptr) {
            m_pages[index] = kTypes[index].makePage(m_profile, m_prompt);
            m_pageArea->addWidget(m_pages[index]);
        }
        m_pages[index]->show();
    }
    // Fits the dialog to the page shown, which may be smaller than the one before.
    adjustSize();
}

void CNewConnectionDialog::LoadTemplate(int index)
{
    m_templateChosen =
        m_templates.LoadWithMessages(m_template->itemText(index).toStdString(), m_settings, m_keyMap, m_prompt) ||
        m_templateChosen;
}

void CNewConnectionDialog::EditSettingsSheet()
{
    CSettings settings;
    settings.CopyFrom(m_settings);
    CKeyMap keyMap = m_keyMap;
    if (!m_editSettings(settings, keyMap))
        return;
    m_settings.CopyFrom(settings);
    m_keyMap = keyMap;
}

void CNewConnectionDialog::accept()
{
    const int index = m_type->currentIndex();
    if (CConnectionPage* page = Page()) {
        if (!page->Check(m_settings, m_profile, m_prompt))
            return;
    } else {
        m_settings.SetInt(Setting::HostType, kTypes[index].hostType);
    }
    if (!m_templateChosen) {
        ApplyConnectionDefaults(m_settings);
        if (NetworkSessionsStartInUtf8(m_settings.GetInt(Setting::HostType)))
            m_settings.SetInt(Setting::PrimarySet, Charset::Utf8);
    }
    m_profile.setValue(kTypeValue, index);
    QDialog::accept();
}
