/*
 * Builds one Qt control per SettingField, adds it to a form, and keeps each field paired with its
 * control in m_bound in field order. Load, Check and Save all walk that list: Load fills the
 * controls from CSettings, Check validates the numeric and key-string edits, and Save writes the
 * values back. Choices are matched by index: a radio button's group id and a list entry's position
 * are both the choice's index in field.choices. Save assumes Check has already accepted the
 * entered text.
 */
#include "ui/SettingFields.h"

#include "settings/CSettings.h"
#include "settings/KeyString.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <optional>

namespace {

using Kind = SettingField::Kind;

// The row holds the buttons and the QButtonGroup that owns them. Each button's group id is its
// choice index, so checkedId maps straight back into field.choices.
QWidget* RadioRow(const SettingField& field)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // No margins, so the row lines up with the other controls in the form.
    layout->setContentsMargins(0, 0, 0, 0);
    // The group is parented to the row so that GroupOf can find it again by searching the row's
    // children.
    auto* group = new QButtonGroup(row);
    for (int i = 0; i < static_cast<int>(field.choices.size()); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(field.choices[i].text));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    // The stretch keeps the buttons packed to the left.
    layout->addStretch();
    return row;
}

// Number, Text and KeyText all get a plain QLineEdit. Only Load, Check and Save treat their text
// differently.
QWidget* MakeControl(const SettingField& field)
{
    switch (field.kind) {
    case Kind::Check:
        return new QCheckBox(QString::fromLatin1(field.label));
    case Kind::Radio:
        return RadioRow(field);
    case Kind::List: {
        auto* list = new QComboBox;
        for (const FieldChoice& choice : field.choices)
            list->addItem(QString::fromLatin1(choice.text));
        return list;
    }
    case Kind::Number:
    case Kind::Text:
    case Kind::KeyText:
        return new QLineEdit;
    }
    // Reached only by a kind outside the enum.
    return nullptr;
}

// Example: with choices {("A", 0), ("B", 5)}, value 5 gives 1 and value 3 gives -1.
int ChoiceIndex(const SettingField& field, int32_t value)
{
    const auto found = std::find_if(field.choices.begin(), field.choices.end(),
                                    [value](const FieldChoice& c) { return c.value == value; });
    return found == field.choices.end() ? -1 : static_cast<int>(found - field.choices.begin());
}

QButtonGroup* GroupOf(QWidget* row)
{
    return row->findChild<QButtonGroup*>();
}

// Surrounding blanks are ignored: " 42 " gives 42. Empty text, "4x" or a value outside int gives
// nothing.
std::optional<int32_t> NumberIn(const QLineEdit& edit)
{
    bool ok = false;
    const int value = edit.text().trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

} // namespace

QString NotANumberMessage()
{
    return QStringLiteral("Please enter an integer.");
}

QString RangeMessage(int32_t min, int32_t max)
{
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max);
}

// Check boxes carry their own text, and a field with an empty label gets no label either; both get
// a full-width row.
CFieldGroup::CFieldGroup(std::span<const SettingField> fields, QFormLayout* form)
{
    for (const SettingField& field : fields) {
        QWidget* control = MakeControl(field);
        if (field.kind == Kind::Check || *field.label == '\0')
            form->addRow(control);
        else
            form->addRow(QString::fromLatin1(field.label), control);
        // The pointer refers into `fields`, so the span's storage must outlive the group.
        m_bound.push_back({&field, control});
    }
}

void CFieldGroup::Load(const CSettings& settings)
{
    for (const auto& [field, control] : m_bound) {
        switch (field->kind) {
        case Kind::Check:
            static_cast<QCheckBox*>(control)->setChecked(settings.GetInt(field->setting) != 0);
            break;
        case Kind::Radio: {
            QButtonGroup* group = GroupOf(control);
            const int index = ChoiceIndex(*field, settings.GetInt(field->setting));
            // The group is made non-exclusive for the moment so that every button can be unchecked
            // when index is -1. An exclusive group would keep one button checked.
            group->setExclusive(false);
            for (QAbstractButton* button : group->buttons())
                button->setChecked(group->id(button) == index);
            group->setExclusive(true);
            break;
        }
        case Kind::List:
            // An index of -1 leaves the list showing no entry.
            static_cast<QComboBox*>(control)->setCurrentIndex(ChoiceIndex(*field, settings.GetInt(field->setting)));
            break;
        case Kind::Number:
            static_cast<QLineEdit*>(control)->setText(QString::number(settings.GetInt(field->setting)));
            break;
        case Kind::Text:
            static_cast<QLineEdit*>(control)->setText(QString::fromStdString(settings.GetString(field->setting)));
            break;
        case Kind::KeyText:
            // The stored raw string is shown in key-string notation, and Save decodes it back.
            static_cast<QLineEdit*>(control)->setText(
                QString::fromStdString(EncodeKeyString(settings.GetString(field->setting))));
            break;
        }
    }
}

// Fields are checked in the order they were added, and only the first failure is reported.
QString CFieldGroup::Check() const
{
    for (const auto& [field, control] : m_bound) {
        QString message;
        if (field->kind == Kind::Number) {
            const std::optional<int32_t> value = NumberIn(*static_cast<QLineEdit*>(control));
            // Example: with min 1 and max 80, "0" parses but fails the range test and gets
            // "between 1 and 80". Text "abc" gets NotANumberMessage.
            if (!value)
                message = NotANumberMessage();
            else if (*value < field->min || *value > field->max)
                message = RangeMessage(field->min, field->max);
        } else if (field->kind == Kind::KeyText) {
            // The same decoding that Save uses, so any text accepted here decodes there too.
            if (!DecodeKeyString(static_cast<QLineEdit*>(control)->text().toStdString()))
                message = QStringLiteral("\"\\x\" must be followed by two hexadecimal digits.");
        }
        // Focus goes to the failing control so the user lands on it.
        if (!message.isEmpty()) {
            control->setFocus();
            return message;
        }
    }
    return {};
}

void CFieldGroup::Save(CSettings& settings) const
{
    for (const auto& [field, control] : m_bound) {
        switch (field->kind) {
        case Kind::Check:
            settings.SetInt(field->setting, static_cast<QCheckBox*>(control)->isChecked() ? 1 : 0);
            break;
        case Kind::Radio:
            // checkedId is -1 when no button is checked, which happens after Load met an unknown
            // value. In that case the setting keeps its stored value.
            if (const int index = GroupOf(control)->checkedId(); index >= 0)
                settings.SetInt(field->setting, field->choices[index].value);
            break;
        case Kind::List:
            // Same as radio: with no current entry, the stored value stays.
            if (const int index = static_cast<QComboBox*>(control)->currentIndex(); index >= 0)
                settings.SetInt(field->setting, field->choices[index].value);
            break;
        case Kind::Number:
            // The parsed value is dereferenced without a test, so this relies on Check having
            // accepted the text.
            settings.SetInt(field->setting, *NumberIn(*static_cast<QLineEdit*>(control)));
            break;
        case Kind::Text:
            settings.SetString(field->setting, static_cast<QLineEdit*>(control)->text().toStdString());
            break;
        case Kind::KeyText:
            // Same precondition as Number: Check must have accepted the key string.
            settings.SetString(field->setting, *DecodeKeyString(static_cast<QLineEdit*>(control)->text().toStdString()));
            break;
        }
    }
}

// The first field bound to `setting` is returned. Fields for other settings are never matched.
QWidget* CFieldGroup::Control(int setting) const
{
    const auto found =
        std::find_if(m_bound.begin(), m_bound.end(), [setting](const Bound& b) { return b.field->setting == setting; });
    return found == m_bound.end() ? nullptr : found->control;
}
