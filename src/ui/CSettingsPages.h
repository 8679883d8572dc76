#pragma once
// The settings sheet's pages that are mostly bound fields: General, International,
// Terminal, Display, Keyboard, Print, Communication and File Transfer, and the General
// page's "Login Script" dialog. UI thread.

#include "ui/CSettingsPage.h"

#include <QDialog>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Login Script": "User ID:", "Password:" and the script, edited with "Edit Script ...".
class CLoginScriptDialog : public QDialog {
    Q_OBJECT
public:
    CLoginScriptDialog(const QString& userId, const QString& password, const QString& script,
                       QWidget* parent = nullptr);

    QLineEdit* UserId() const { return m_userId; }
    QLineEdit* Password() const { return m_password; }
    QPushButton* EditScriptButton() const { return m_editScript; }
    QString Script() const { return m_script; }
    void SetScript(const QString& script) { m_script = script; }

private:
    void EditScript();

    QLineEdit* m_userId;
    QLineEdit* m_password;
    QPushButton* m_editScript;
    QString m_script;
};

// The script's own editor, opened from the "Login Script" dialog.
class CScriptTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit CScriptTextDialog(const QString& script, QWidget* parent = nullptr);
    QPlainTextEdit* Text() const { return m_text; }

private:
    QPlainTextEdit* m_text;
};

class CPageGeneral : public CFieldPage {
    Q_OBJECT
public:
    explicit CPageGeneral(SettingsWork& work, QWidget* parent = nullptr);
    void Load() override;
    void Save() override;

    QPushButton* LoginScriptButton() const { return m_loginScript; }
    QComboBox* TemplateList() const { return m_template; }
    // Runs `dialog` as the "Login Script ..." button does, keeping its values after OK.
    void RunLoginScriptDialog(CLoginScriptDialog& dialog);

private:
    void UseTemplate(int index);

    QPushButton* m_loginScript;
    QComboBox* m_template;
    std::string m_userId;
    std::string m_password;
    std::string m_script;
};

class CPageIntl : public CFieldPage {
    Q_OBJECT
public:
    explicit CPageIntl(SettingsWork& work, QWidget* parent = nullptr);
    void Load() override;
    void Save() override;

    QCheckBox* UseNrc() const { return m_useNrc; }
    QComboBox* NationalList() const { return m_national; }

private:
    QCheckBox* m_useNrc;
    QComboBox* m_national;
};

class CPageTerminal : public CFieldPage {
    Q_OBJECT
public:
    explicit CPageTerminal(SettingsWork& work, QWidget* parent = nullptr);
    void Load() override;
    QString Check() override;
    void Save() override;

    QComboBox* Arrangement() const { return m_arrangement; }

private:
    void ShowAnswerBackHidden(bool hidden);

    QComboBox* m_arrangement;
};

class CPageDisplay : public CFieldPage {
    Q_OBJECT
public:
    explicit CPageDisplay(SettingsWork& work, QWidget* parent = nullptr);

private:
    // "Select Font": the face of the font dialog's choice goes into the name field, its size
    // into the size field (where the page checks it like a typed one).
    void SelectFont(int nameSetting, int sizeSetting);
};

class CPageKeyboard : public CFieldPage {
    Q_OBJECT
public:
    explicit CPageKeyboard(SettingsWork& work, QWidget* parent = nullptr);
};

class CPagePrint : public CFieldPage {
    Q_OBJECT
public:
    static constexpr const char* kDefaultPrinter = "Default Printer";

    explicit CPagePrint(SettingsWork& work, QWidget* parent = nullptr);
    void Load() override;
    void Save() override;

    // "Normal", "Auto Print", "Transparent Printing"; disabled without a print state.
    QButtonGroup* PrintState() const { return m_printState; }
    QLabel* PrinterName() const { return m_printer; }
    QPushButton* UseDefaultButton() const { return m_useDefault; }
    // Runs Print Setup on the working copy and shows the chosen printer.
    QPushButton* SetupButton() const { return m_setup; }

private:
    void ShowPrinter();

    QButtonGroup* m_printState;
    QLabel* m_printer;
    QPushButton* m_useDefault;
    QPushButton* m_setup;
    bool m_defaultPrinter = true;
};

// The connection settings of the session's connection type.
class CPageTrans : public CFieldPage {
    Q_OBJECT
public:
    explicit CPageTrans(SettingsWork& work, QWidget* parent = nullptr);
};

class CPageXfer : public CFieldPage {
    Q_OBJECT
public:
    explicit CPageXfer(SettingsWork& work, QWidget* parent = nullptr);
};
