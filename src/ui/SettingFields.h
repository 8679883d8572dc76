#pragma once
// Dialog controls bound to settings, described as data: a page lists its fields and the
// group builds the controls, shows the settings' values in them (load), checks what the user
// entered and copies it back (save). UI thread only.

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class CSettings;
class QFormLayout;
class QWidget;

// One entry of a radio group or a list: the text shown and the value it stands for.
struct FieldChoice {
    const char* text;
    int32_t value;
};

struct SettingField {
    enum class Kind {
        Check,     // check box: checked when the setting is not 0; saves 1 or 0
        Radio,     // radio buttons in a row, one per choice
        List,      // drop-down list, one entry per choice
        Number,    // edit of a whole number from `min` to `max`
        Text,      // edit of a string setting as it stands
        KeyText,   // edit of a string setting in the key-string notation
    };
    Kind kind;
    int setting;
    const char* label;   // check box text, or the row's label (empty for none)
    std::span<const FieldChoice> choices = {};
    int32_t min = 0;
    int32_t max = 0;
};

// The messages for a number the page refuses.
QString NotANumberMessage();
QString RangeMessage(int32_t min, int32_t max);

class CFieldGroup {
public:
    // Adds a row to `form` for each field; the controls belong to the form's widget.
    CFieldGroup(std::span<const SettingField> fields, QFormLayout* form);

    // A radio group or a list whose setting holds a value none of its choices stands for
    // shows no choice, and saving keeps that value.
    void Load(const CSettings& settings);
    // The message for the first field that holds no acceptable value (and that field gets
    // the focus), or an empty text.
    QString Check() const;
    // Copies every field into `settings`; only after Check() found nothing.
    void Save(CSettings& settings) const;

    // The control of `setting`: QCheckBox, QComboBox, QLineEdit, or for a radio group the
    // row whose QRadioButton children are in choice order; nullptr when not in the group.
    QWidget* Control(int setting) const;

private:
    struct Bound {
        const SettingField* field;
        QWidget* control;
    };
    std::vector<Bound> m_bound;
};
