#pragma once
// "New Connection": the connection type, the page of that type (created when first chosen),
// "Settings...", "Use Template:", OK and Cancel. OK runs the page's check, stores the chosen
// type's position as "Transport/Type" and closes; a failed check keeps the dialog open.
// Unless a template was loaded, OK also gives the session its connection type's defaults
// (ApplyConnectionDefaults).

#include <QDialog>

#include <functional>
#include <vector>

class CConnectionPage;
class CKeyMap;
class CSettings;
class CTemplateStore;
class IUserPrompt;
class QComboBox;
class QPushButton;
class QSettings;
class QVBoxLayout;

class CNewConnectionDialog : public QDialog {
    Q_OBJECT

public:
    // Runs the settings sheet over copies of the session's settings and key map; false when
    // cancelled. Without one "Settings..." is disabled.
    using EditSettings = std::function<bool(CSettings&, CKeyMap&)>;

    CNewConnectionDialog(CSettings& settings, CKeyMap& keyMap, QSettings& profile, const CTemplateStore& templates,
                         IUserPrompt& prompt, QWidget* parent = nullptr, EditSettings editSettings = {});

    QComboBox* Type() const { return m_type; }
    QComboBox* Template() const { return m_template; }
    QPushButton* SettingsButton() const { return m_settingsButton; }
    // The page shown for the chosen type; nullptr for a type without a page.
    CConnectionPage* Page() const;

    void accept() override;

private:
    // Hides the current page and shows (creating it on first use) the page of type `index`.
    void ShowType(int index);
    void LoadTemplate(int index);
    void EditSettingsSheet();

    CSettings& m_settings;
    CKeyMap& m_keyMap;
    QSettings& m_profile;
    const CTemplateStore& m_templates;
    IUserPrompt& m_prompt;
    EditSettings m_editSettings;
    QComboBox* m_type;
    QComboBox* m_template;
    QPushButton* m_settingsButton;
    QVBoxLayout* m_pageArea;
    std::vector<CConnectionPage*> m_pages;   // by type position; nullptr until created
    bool m_templateChosen = false;           // a template was loaded into the settings
};
