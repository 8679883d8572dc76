#pragma once
// "Save Macro": where a recorded macro goes, in any combination: a button (its caption, run
// as script text), a key (a named key of layout 0 or one character, with Ctrl, Alt and
// Shift; run as script text), a script file (".bts") and the clipboard. OK checks every
// choice first and keeps the dialog open, with the message, on a missing caption, a key that
// is not one character, or a script file that cannot be written; otherwise it saves into the
// working copies of the settings and key map it was given (which the caller applies to the
// session), writes the file and fills the clipboard. UI thread.

#include <QDialog>

#include <string>

class CKeyMap;
class CSettings;
class IUserPrompt;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CMacroSaveDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kNeedsFile = "Please specify a script file name.";
    static constexpr const char* kCannotCreate = "Cannot create the file.";

    CMacroSaveDialog(std::string macro, CSettings& settings, CKeyMap& keyMap, IUserPrompt& prompt,
                     QWidget* parent = nullptr);

    QCheckBox* ToButton() const { return m_toButton; }
    QComboBox* Button() const { return m_button; }
    QLineEdit* Caption() const { return m_caption; }
    QCheckBox* ToKey() const { return m_toKey; }
    QComboBox* Key() const { return m_key; }
    QCheckBox* Ctrl() const { return m_ctrl; }
    QCheckBox* Alt() const { return m_alt; }
    QCheckBox* Shift() const { return m_shift; }
    QCheckBox* ToFile() const { return m_toFile; }
    QLineEdit* File() const { return m_file; }
    QCheckBox* ToClipboard() const { return m_toClipboard; }

    void accept() override;

private:
    void Refuse(std::string_view message);
    bool WriteScriptFile();
    void BrowseFile();

    std::string m_macro;
    CSettings& m_settings;
    CKeyMap& m_keyMap;
    IUserPrompt& m_prompt;
    QCheckBox* m_toButton;
    QComboBox* m_button;
    QLineEdit* m_caption;
    QCheckBox* m_toKey;
    QComboBox* m_key;
    QCheckBox* m_ctrl;
    QCheckBox* m_alt;
    QCheckBox* m_shift;
    QCheckBox* m_toFile;
    QLineEdit* m_file;
    QCheckBox* m_toClipboard;
};
