#pragma once
// A page of the settings sheet. Every page works on the sheet's working copies of the
// settings and the key map: it shows them in its controls when loaded, and copies its
// controls back when the sheet is accepted and every page has passed its check. UI thread.

#include "ui/SettingFields.h"

#include <QString>
#include <QWidget>

#include <initializer_list>
#include <optional>
#include <span>

class CKeyMap;
class CSettings;
class CTemplateStore;
class IUserPrompt;
class QFormLayout;
class QVBoxLayout;

// What the pages edit and what they need around it.
struct SettingsWork {
    CSettings& settings;
    CKeyMap& keyMap;
    bool session;                     // a session's settings; false: the default template
    IUserPrompt& prompt;
    const CTemplateStore& templates;
    std::optional<int> printState;    // the session's print state, when it can be changed
};

// Puts `widgets` one after the other in the tab order, for controls created in another order
// than they are shown.
void ChainTabOrder(std::initializer_list<QWidget*> widgets);

class CSettingsPage : public QWidget {
    Q_OBJECT
public:
    virtual void Load() = 0;
    // The message for the first value the page cannot accept, or an empty text.
    virtual QString Check() { return {}; }
    virtual void Save() = 0;

signals:
    // A template replaced the working copies: every page is to load them again.
    void workReplaced();

protected:
    explicit CSettingsPage(SettingsWork& work, QWidget* parent = nullptr) : QWidget(parent), m_work(work) {}

    SettingsWork& m_work;
};

// A page of bound fields (SettingFields.h) with room below them for a page's own controls.
class CFieldPage : public CSettingsPage {
    Q_OBJECT
public:
    CFieldPage(SettingsWork& work, std::span<const SettingField> fields, QWidget* parent = nullptr);

    void Load() override;
    QString Check() override;
    void Save() override;

    QWidget* Control(int setting) const { return m_fields.Control(setting); }

protected:
    QFormLayout* Form() const { return m_form; }
    // Adds a page's own control below the fields, above the stretch that ends the page.
    void AddBelow(QWidget* widget);

private:
    QVBoxLayout* m_column;
    QFormLayout* m_form;
    CFieldGroup m_fields;
};
