#include "ui/CConnectionPage.h"

#include "settings/CSettings.h"
#include "settings/UserMessage.h"
#include "transport/PortText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>

QComboBox* CConnectionPage::EditableList(const QStringList& entries, const QString& current)
{
    auto* list = new QComboBox;
    list->setEditable(true);
    list->addItems(entries);
    list->setCurrentText(current);
    return list;
}

QFormLayout* CConnectionPage::GroupForm(QGroupBox* group)
{
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

int CConnectionPage::PortOf(const QString& text)
{
    const int port = PortFromText(text.trimmed().toStdString());
    return port > 0 ? port : 0;
}

bool CConnectionPage::Refuse(IUserPrompt& prompt, std::string_view message)
{
    ShowMessage(prompt, message);
    return false;
}

bool CConnectionPage::CheckHostAndPort(const QComboBox& host, const QComboBox& port, CSettings& settings,
                                       IUserPrompt& prompt)
{
    const QString hostText = host.currentText().trimmed();
    if (hostText.isEmpty())
        return Refuse(prompt, kNoHost);
    const int portNumber = PortOf(port.currentText());
    if (portNumber == 0)
        return Refuse(prompt, kBadPort);
    settings.SetString(Setting::HostName, hostText.toStdString());
    settings.SetInt(Setting::Port, portNumber);
    return true;
}

QString CConnectionPage::ProfileKey(const char* name)
{
    return QStringLiteral("Transport/") + QLatin1String(name);
}
