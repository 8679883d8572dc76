#pragma once
// A settings sheet over working copies, as the program opens it: for a session (with the
// Communication page) or for the default template; templates in a folder of the test's
// own; scripted prompts.

#include "platform/CScriptedPrompt.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/CTemplateStore.h"
#include "transport/CTransport.h"
#include "ui/CSettingsPage.h"
#include "ui/CSettingsSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

struct SheetFixture {
    explicit SheetFixture(bool session = true) : work{settings, keyMap, session, prompt, templates, std::nullopt}
    {
        settings.SetInt(Setting::HostType, HOST_TELNET);
    }

    CSettingsSheet& Sheet()
    {
        if (!sheet)
            sheet = std::make_unique<CSettingsSheet>(work);
        return *sheet;
    }

    CSettingsPage* Page(const QString& title)
    {
        QTabWidget* tabs = Sheet().Tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title)
                return qobject_cast<CSettingsPage*>(tabs->widget(i));
        return nullptr;
    }

    QWidget* Control(const QString& title, int setting)
    {
        auto* page = qobject_cast<CFieldPage*>(Page(title));
        return page ? page->Control(setting) : nullptr;
    }

    // Enters `input` as the user would: "1"/"0" checks, a list or radio position, edit text.
    static void Enter(QWidget* control, const QString& input)
    {
        if (auto* box = qobject_cast<QCheckBox*>(control))
            box->setChecked(input == QStringLiteral("1"));
        else if (auto* list = qobject_cast<QComboBox*>(control))
            list->setCurrentIndex(input.toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(input);
        else
            control->findChildren<QRadioButton*>().at(input.toInt())->setChecked(true);
    }

    bool Accept()
    {
        Sheet().accept();
        return Sheet().result() == QDialog::Accepted;
    }

    // The messages shown, without the scripted prompt's "message: " mark.
    QStringList Shown() const
    {
        QStringList shown;
        for (const std::string& text : prompt.Shown())
            shown << QString::fromStdString(text).remove(QRegularExpression(QStringLiteral("^message: ")));
        return shown;
    }

    // Whether two settings objects hold the same values.
    static bool Same(const CSettings& a, const CSettings& b)
    {
        CSettings copy;
        copy.CopyFrom(a);
        return !copy.ApplyFrom(b);
    }

    QTemporaryDir folder;
    CTemplateStore templates{folder.path().toStdString()};
    CSettings settings;
    CKeyMap keyMap;
    CScriptedPrompt prompt;
    SettingsWork work;
    std::unique_ptr<CSettingsSheet> sheet;
};
