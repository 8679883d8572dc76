#pragma once
// "Key Map": a key is chosen on the picture of the PC keyboard, with the modifiers held; the
// page shows its name with the modifier prefix, "Key #<code>" and its current action, and
// changes the working key map as the action is edited. A list applies the built-in presets
// or the key map of a template. "Map to VT Key" picks a VT key on the VT keyboard picture.
// UI thread.

#include "ui/CSettingsPage.h"

#include <QDialog>

class CKeyboardPicture;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class CMapToVtKeyDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kSelectKey = "Please select one VT key click left mouse button.";
    static constexpr const char* kNotMappable = "Selected VT key cannot be mapped to.";

    CMapToVtKeyDialog(IUserPrompt& prompt, int initialKey, QWidget* parent = nullptr);

    CKeyboardPicture* Picture() const { return m_picture; }
    QLineEdit* SelectedField() const { return m_selectedField; }
    int Selected() const { return m_selected; }
    void Select(int key);
    // OK refuses no selection and keys that cannot be mapped to, with their messages.
    void accept() override;

private:
    IUserPrompt& m_prompt;
    CKeyboardPicture* m_picture;
    QLineEdit* m_selectedField;
    int m_selected = 0;
};

class CPageKeymap : public CSettingsPage {
    Q_OBJECT
public:
    // The kinds of action, in the order of the action list.
    enum Kind { NOT_MAPPED, VT_KEY, SEND_STRING, MENU_COMMAND, SCRIPT_TEXT, SCRIPT_FILE, KIND_COUNT };

    explicit CPageKeymap(SettingsWork& work, QWidget* parent = nullptr);
    void Load() override;
    QString Check() override;
    void Save() override {}

    // Chooses the key with virtual-key code `code` as a click on the picture does.
    void SelectKey(int code);
    void SetModifiers(uint8_t modifiers);
    // Makes `vtKey` the target as "Map to VT Key" does after OK.
    void MapToVtKey(int vtKey);

    CKeyboardPicture* Keyboard() const { return m_keyboard; }
    QLabel* KeyName() const { return m_keyName; }
    QLabel* KeyNumber() const { return m_keyNumber; }
    QComboBox* ActionKind() const { return m_kind; }
    QLabel* VtKeyLabel() const { return m_vtKey; }
    QLineEdit* ActionText() const { return m_text; }
    QComboBox* MenuPath() const { return m_menu; }
    QComboBox* Presets() const { return m_presets; }
    QPushButton* MapToVtButton() const { return m_mapToVt; }

private:
    uint8_t Modifiers() const;
    void ShowKey();
    void ShowKind(int kind);
    void StoreAction();
    void ApplyPreset(int index);
    void RunMapToVtKey();

    CKeyboardPicture* m_keyboard;
    QCheckBox* m_alt;
    QCheckBox* m_ctrl;
    QCheckBox* m_shift;
    QLabel* m_keyName;
    QLabel* m_keyNumber;
    QComboBox* m_kind;
    QStackedWidget* m_detail;
    QLabel* m_vtKey;
    QPushButton* m_mapToVt;
    QLineEdit* m_text;
    QComboBox* m_menu;
    QComboBox* m_presets;
    int m_code = 0;
    int m_vtTarget = 0;
    bool m_showing = false;   // the controls are being filled, not edited
};
