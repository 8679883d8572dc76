#include "ui/CMacroSaveDialog.h"

#include "platform/IUserPrompt.h"
#include "platform/RegularFile.h"
#include "session/CVT420Doc.h"
#include "session/MacroSave.h"
#include "settings/ButtonBar.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/KeyLayout.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr mode_t kScriptFileMode = 0644;

// The names of the keys of layout 0, in the order of their codes.
QStringList KeyNames()
{
    QStringList names;
    for (int code = 1; code < CKeyMap::kTableSize; ++code)
        if (const LayoutKey* key = FindLayoutKey(code))
            names << QString::fromLatin1(key->name.data(), static_cast<qsizetype>(key->name.size()));
    return names;
}

QFormLayout* GroupForm(QGroupBox* group)
{
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

} // namespace

CMacroSaveDialog::CMacroSaveDialog(std::string macro, CSettings& settings, CKeyMap& keyMap, IUserPrompt& prompt,
                                   QWidget* parent)
    : QDialog(parent), m_macro(std::move(macro)), m_settings(settings), m_keyMap(keyMap), m_prompt(prompt),
      m_toButton(new QCheckBox(QStringLiteral("Save to &button"))), m_button(new QComboBox), m_caption(new QLineEdit),
      m_toKey(new QCheckBox(QStringLiteral("Save to &key"))), m_key(new QComboBox),
      m_ctrl(new QCheckBox(QStringLiteral("&Ctrl"))), m_alt(new QCheckBox(QStringLiteral("&Alt"))),
      m_shift(new QCheckBox(QStringLiteral("&Shift"))), m_toFile(new QCheckBox(QStringLiteral("Save to script &file"))),
      m_file(new QLineEdit), m_toClipboard(new QCheckBox(QStringLiteral("Copy to clip&board")))
{
    setWindowTitle(QStringLiteral("Save Macro"));
    for (int button = 1; button <= kButtonCount; ++button)
        m_button->addItem(QString::fromStdString(ButtonListLabel(settings, button)));
    m_key->setEditable(true);
    m_key->addItems(KeyNames());
    m_key->setCurrentIndex(-1);
    auto* browse = new QPushButton(QStringLiteral("B&rowse..."));

    auto* buttonGroup = new QGroupBox;
    auto* buttonForm = GroupForm(buttonGroup);
    buttonForm->addRow(m_toButton);
    buttonForm->addRow(QStringLiteral("Button:"), m_button);
    buttonForm->addRow(QStringLiteral("Caption:"), m_caption);

    auto* keyGroup = new QGroupBox;
    auto* keyForm = GroupForm(keyGroup);
    auto* modifiers = new QHBoxLayout;
    for (QCheckBox* box : {m_ctrl, m_alt, m_shift})
        modifiers->addWidget(box);
    modifiers->addStretch();
    keyForm->addRow(m_toKey);
    keyForm->addRow(QStringLiteral("Key:"), m_key);
    keyForm->addRow(QStringLiteral("Modifiers:"), modifiers);

    auto* fileGroup = new QGroupBox;
    auto* fileForm = GroupForm(fileGroup);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    fileForm->addRow(m_toFile);
    fileForm->addRow(QStringLiteral("File:"), fileRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buttonGroup);
    layout->addWidget(keyGroup);
    layout->addWidget(fileGroup);
    layout->addWidget(m_toClipboard);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMacroSaveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMacroSaveDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CMacroSaveDialog::BrowseFile);
    QWidget::setTabOrder(m_file, browse);
    setMinimumWidth(380);
}

void CMacroSaveDialog::Refuse(std::string_view message)
{
    m_prompt.Message(message, PromptButtons::Ok, PromptAnswer::Ok);
}

void CMacroSaveDialog::BrowseFile()
{
    const std::optional<std::string> path =
        m_prompt.ChooseFile({"Save Macro", CVT420Doc::kScriptFilter, "bts", true});
    if (path)
        m_file->setText(QString::fromStdString(*path));
}

bool CMacroSaveDialog::WriteScriptFile()
{
    const std::string path = m_file->text().trimmed().toStdString();
    if (path.empty()) {
        Refuse(kNeedsFile);
        return false;
    }
    if (!ReplaceRegularFile(path, m_macro, kScriptFileMode)) {
        Refuse(kCannotCreate);
        return false;
    }
    return true;
}

void CMacroSaveDialog::accept()
{
    MacroSaveChoices choices;
    choices.toButton = m_toButton->isChecked();
    choices.button = m_button->currentIndex() + 1;
    choices.caption = m_caption->text().toStdString();
    choices.toKey = m_toKey->isChecked();
    choices.key = m_key->currentText().toStdString();
    choices.modifiers = static_cast<uint8_t>((m_ctrl->isChecked() ? KEYMOD_CTRL : 0) |
                                             (m_alt->isChecked() ? KEYMOD_ALT : 0) |
                                             (m_shift->isChecked() ? KEYMOD_SHIFT : 0));
    if (const std::string_view message = SaveMacro(m_macro, choices, m_settings, m_keyMap); !message.empty()) {
        Refuse(message);
        return;
    }
    if (m_toFile->isChecked() && !WriteScriptFile())
        return;
    if (m_toClipboard->isChecked())
        QGuiApplication::clipboard()->setText(QString::fromStdString(m_macro));
    QDialog::accept();
}
