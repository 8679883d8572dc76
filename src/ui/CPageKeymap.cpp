/*
 * Edits the working key map in m_work.keyMap directly. Choosing a key or a modifier runs ShowKey,
 * which looks up the mapping and fills the kind list and the detail page while m_showing is set.
 * User edits run StoreAction, which sets or removes the entry for the current key and modifiers.
 * The VT-key dialog picks a target only when OK confirms a mappable key. Presets and templates
 * replace the whole map, and the controls are then refreshed.
 */
#include "ui/CPageKeymap.h"

#include "platform/IUserPrompt.h"
#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/CTemplateStore.h"
#include "settings/KeyLayout.h"
#include "settings/KeyString.h"
#include "settings/VTKeys.h"
#include "ui/CKeyboardPicture.h"
#include "ui/Commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>

namespace {

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Order matches CPageKeymap::Kind, because a kind is used directly as the combo index.
constexpr std::array<const char*, CPageKeymap::KIND_COUNT> kKindNames = {
    "Not Mapped", "VT Key", "Send String", "Menu Command", "Script Text", "Script File",
};

// The action code of each kind that carries a text.
constexpr std::array<uint8_t, CPageKeymap::KIND_COUNT> kKindCodes = {
    KEYACT_NONE, 0, KEYACT_SEND, KEYACT_MENU, KEYACT_SCRIPT_TEXT, KEYACT_SCRIPT_FILE,
};

// The detail shown for each kind: nothing, the VT key, the text, the menu path.
enum Detail { DETAIL_NONE, DETAIL_VT, DETAIL_TEXT, DETAIL_MENU };
// Indexes m_detail, whose pages the constructor adds in Detail order; Send String and both script
// kinds share the text field.
constexpr std::array<int, CPageKeymap::KIND_COUNT> kKindDetails = {
    DETAIL_NONE, DETAIL_VT, DETAIL_TEXT, DETAIL_MENU, DETAIL_TEXT, DETAIL_TEXT,
};

// The VT-key range is tested first, then the menu and script codes; any other code from
// KEYACT_FIRST_TEXT up is Send String, and the rest are Not Mapped.
int KindOf(uint8_t action)
{
    if (action >= 1 && action <= VT_KEY_COUNT)
        return CPageKeymap::VT_KEY;
    if (action == KEYACT_MENU)
        return CPageKeymap::MENU_COMMAND;
    if (action == KEYACT_SCRIPT_TEXT)
        return CPageKeymap::SCRIPT_TEXT;
    if (action == KEYACT_SCRIPT_FILE)
        return CPageKeymap::SCRIPT_FILE;
    if (action >= KEYACT_FIRST_TEXT)
        return CPageKeymap::SEND_STRING;
    return CPageKeymap::NOT_MAPPED;
}

// Texts sent or run as script text show in the key-string notation; file names as they are.
bool ShownEncoded(int kind)
{
    return kind == CPageKeymap::SEND_STRING || kind == CPageKeymap::SCRIPT_TEXT;
}

// "Menu: Item" for every command of the menu bar with a session.
QStringList MenuPaths()
{
    // Only command items are listed. ShowKey finds a stored path by its exact text.
    QStringList paths;
    for (const MenuSpec& menu : MenuBarLayout(true))
        for (const MenuItem& item : menu.items)
            if (item.kind == MenuItem::Kind::Command)
                paths << Latin1(menu.title) + QStringLiteral(": ") + Latin1(item.Text());
    return paths;
}

QString VtKeyText(int key)
{
    // Key 0 means no VT key and shows as empty text.
    return key == 0 ? QString() : Latin1(VtKeyName(key));
}

QString TemplateEntry(const std::string& name)
{
    return QStringLiteral("Template: ") + QString::fromStdString(name);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Map to VT Key

CMapToVtKeyDialog::CMapToVtKeyDialog(IUserPrompt& prompt, int initialKey, QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_picture(CKeyboardPicture::VtKeyboard()), m_selectedField(new QLineEdit)
{
    setWindowTitle(QStringLiteral("Map to VT Key"));
    m_selectedField->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Selected Key:"), m_selectedField);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMapToVtKeyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMapToVtKeyDialog::reject);
    connect(m_picture, &CKeyboardPicture::keyPressed, this, &CMapToVtKeyDialog::Select);
    Select(initialKey);
}

void CMapToVtKeyDialog::Select(int key)
{
    // Clears the previous key's colour first, so only one key stays marked.
    m_picture->SetKeyColour(m_selected, CKeyboardPicture::kKeyUp);
    m_selected = key;
    if (key != 0)
        m_picture->SetKeyColour(key, CKeyboardPicture::kKeyPressed);
    m_selectedField->setText(VtKeyText(key));
}

void CMapToVtKeyDialog::accept()
{
    // After either message the dialog stays open for another pick; only a mappable key reaches
    // QDialog::accept.
    if (m_selected == 0)
        m_prompt.Message(kSelectKey, PromptButtons::Ok, PromptAnswer::Ok);
    else if (!IsMappableVtKey(m_selected))
        m_prompt.Message(kNotMappable, PromptButtons::Ok, PromptAnswer::Ok);
    else
        QDialog::accept();
}

// ---------------------------------------------------------------------------------------
// Key Map page

CPageKeymap::CPageKeymap(SettingsWork& work, QWidget* parent)
    : CSettingsPage(work, parent), m_keyboard(CKeyboardPicture::PcKeyboard()), m_alt(new QCheckBox(QStringLiteral("&Alt"))),
      m_ctrl(new QCheckBox(QStringLiteral("&Ctrl"))), m_shift(new QCheckBox(QStringLiteral("S&hift"))),
      m_keyName(new QLabel), m_keyNumber(new QLabel), m_kind(new QComboBox), m_detail(new QStackedWidget),
      m_vtKey(new QLabel), m_mapToVt(new QPushButton(QStringLiteral("&Map to VT Key..."))), m_text(new QLineEdit),
      m_menu(new QComboBox), m_presets(new QComboBox)
{
    for (const char* name : kKindNames)
        m_kind->addItem(QString::fromLatin1(name));
    m_menu->addItems(MenuPaths());
    // Built-ins take indexes 0..PRESET_COUNT-1; templates follow with their bare name as item
    // data, and ApplyPreset tells the two apart by index.
    for (int preset = 0; preset < CKeyMap::PRESET_COUNT; ++preset)
        m_presets->addItem(Latin1(CKeyMap::PresetName(preset)));
    for (const std::string& name : work.templates.Names())
        m_presets->addItem(TemplateEntry(name), QString::fromStdString(name));
    // Nothing is current; activated, not a change of index, applies an entry, so the same entry
    // can be applied again.
    m_presets->setCurrentIndex(-1);

    auto* modifiers = new QHBoxLayout;
    modifiers->addWidget(new QLabel(QStringLiteral("Modifiers:")));
    for (QCheckBox* box : {m_alt, m_ctrl, m_shift})
        modifiers->addWidget(box);
    modifiers->addStretch();
    modifiers->addWidget(m_keyName);
    modifiers->addSpacing(12);
    modifiers->addWidget(m_keyNumber);

    // Page order must follow the Detail enum that kKindDetails uses.
    m_detail->addWidget(new QWidget);
    auto* vtRow = new QWidget;
    auto* vtLayout = new QHBoxLayout(vtRow);
    vtLayout->setContentsMargins(0, 0, 0, 0);
    vtLayout->addWidget(m_vtKey, 1);
    vtLayout->addWidget(m_mapToVt);
    m_detail->addWidget(vtRow);
    m_detail->addWidget(m_text);
    m_detail->addWidget(m_menu);

    auto* actionGroup = new QGroupBox(QStringLiteral("Action"));
    auto* actionForm = new QFormLayout(actionGroup);
    actionForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    actionForm->addRow(QStringLiteral("Ac&tion:"), m_kind);
    actionForm->addRow(QString(), m_detail);

    auto* presetForm = new QFormLayout;
    presetForm->addRow(QStringLiteral("&Keyboard:"), m_presets);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_keyboard, 0, Qt::AlignHCenter);
    layout->addLayout(modifiers);
    layout->addWidget(actionGroup);
    layout->addLayout(presetForm);
    layout->addStretch();

    connect(m_keyboard, &CKeyboardPicture::keyPressed, this, &CPageKeymap::SelectKey);
    // Each modifier set has its own mapping for the key, so the controls are refilled.
    for (QCheckBox* box : {m_alt, m_ctrl, m_shift})
        connect(box, &QCheckBox::toggled, this, &CPageKeymap::ShowKey);
    // Also fires when ShowKey sets the index; StoreAction returns then because m_showing is set.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int kind) {
        ShowKind(kind);
        StoreAction();
    });
    // textEdited and activated fire only on user edits, so refilling the controls stores nothing.
    connect(m_text, &QLineEdit::textEdited, this, &CPageKeymap::StoreAction);
    connect(m_menu, &QComboBox::activated, this, &CPageKeymap::StoreAction);
    connect(m_mapToVt, &QPushButton::clicked, this, &CPageKeymap::RunMapToVtKey);
    connect(m_presets, &QComboBox::activated, this, &CPageKeymap::ApplyPreset);
    SelectKey(VK_F1);
}

void CPageKeymap::Load()
{
    // Edits already live in m_work.keyMap, so Load only refreshes the controls.
    ShowKey();
}

QString CPageKeymap::Check()
{
    // Only Send String and Script Text must decode; a script file name is taken as typed.
    if (ShownEncoded(m_kind->currentIndex()) && !DecodeKeyString(m_text->text().toStdString())) {
        m_text->setFocus();
        return QStringLiteral("\"\\x\" must be followed by two hexadecimal digits.");
    }
    return {};
}

uint8_t CPageKeymap::Modifiers() const
{
    return static_cast<uint8_t>((m_alt->isChecked() ? KEYMOD_ALT : 0) | (m_ctrl->isChecked() ? KEYMOD_CTRL : 0) |
                                (m_shift->isChecked() ? KEYMOD_SHIFT : 0));
}

void CPageKeymap::SelectKey(int code)
{
    m_keyboard->SetKeyColour(m_code, CKeyboardPicture::kKeyUp);
    m_code = code;
    m_keyboard->SetKeyColour(code, CKeyboardPicture::kKeyPressed);
    ShowKey();
}

void CPageKeymap::SetModifiers(uint8_t modifiers)
{
    // Each box that changes state emits toggled, and ShowKey runs again.
    m_alt->setChecked(modifiers & KEYMOD_ALT);
    m_ctrl->setChecked(modifiers & KEYMOD_CTRL);
    m_shift->setChecked(modifiers & KEYMOD_SHIFT);
}

void CPageKeymap::ShowKey()
{
    const uint8_t modifiers = Modifiers();
    QString prefix;
    // Example: Alt and Shift held on a key named F5 show "Alt+ Shift+ F5"; a code with no layout
    // key shows only the prefix.
    if (modifiers & KEYMOD_ALT)
        prefix += QStringLiteral("Alt+ ");
    if (modifiers & KEYMOD_CTRL)
        prefix += QStringLiteral("Ctrl+ ");
    if (modifiers & KEYMOD_SHIFT)
        prefix += QStringLiteral("Shift+ ");
    const LayoutKey* key = FindLayoutKey(m_code);
    m_keyName->setText(prefix + (key != nullptr ? Latin1(key->name) : QString()));
    m_keyNumber->setText(QStringLiteral("Key #%1").arg(m_code));

    const KeyAction action = m_work.keyMap.Lookup(m_code, modifiers);
    const int kind = KindOf(action.action);
    // Stops StoreAction, run through setCurrentIndex, from copying the previous key's text or menu
    // path onto this key.
    m_showing = true;
    m_kind->setCurrentIndex(kind);
    // Called directly because setCurrentIndex emits nothing when the kind is unchanged.
    ShowKind(kind);
    // Cleared for other kinds, so switching such a key to VT Key stores nothing until a target is
    // picked.
    m_vtTarget = kind == VT_KEY ? action.action : 0;
    m_vtKey->setText(VtKeyText(m_vtTarget));
    m_text->setText(ShownEncoded(kind) ? QString::fromStdString(EncodeKeyString(action.text))
                                       : QString::fromStdString(action.text));
    // The menu choice is -1 unless the stored text is a listed path.
    m_menu->setCurrentIndex(kind == MENU_COMMAND ? m_menu->findText(QString::fromStdString(action.text)) : -1);
    m_showing = false;
}

void CPageKeymap::ShowKind(int kind)
{
    m_detail->setCurrentIndex(kKindDetails[kind]);
}

// The action the controls show becomes the key's. A VT key without a target and a text
// that does not decode are kept off the map until they are complete.
void CPageKeymap::StoreAction()
{
    // Nothing is stored while the controls are being filled or while no key is chosen.
    if (m_showing || m_code == 0)
        return;
    const int kind = m_kind->currentIndex();
    const uint8_t modifiers = Modifiers();
    switch (kind) {
    case NOT_MAPPED:
        m_work.keyMap.Remove(m_code, modifiers);
        return;
    case VT_KEY:
        // Without a target, the key keeps its previous entry.
        if (m_vtTarget != 0)
            m_work.keyMap.Set(m_code, modifiers, static_cast<uint8_t>(m_vtTarget));
        return;
    case MENU_COMMAND:
        m_work.keyMap.Set(m_code, modifiers, KEYACT_MENU, m_menu->currentText().toStdString());
        return;
    default:
        break;
    }
    const std::string typed = m_text->text().toStdString();
    // Text that does not decode, such as an incomplete "\x" escape, leaves the map unchanged;
    // Check reports it.
    const std::optional<std::string> text = ShownEncoded(kind) ? DecodeKeyString(typed) : std::optional(typed);
    if (text)
        m_work.keyMap.Set(m_code, modifiers, kKindCodes[kind], *text);
}

void CPageKeymap::MapToVtKey(int vtKey)
{
    m_vtTarget = vtKey;
    m_vtKey->setText(VtKeyText(vtKey));
    StoreAction();
}

void CPageKeymap::RunMapToVtKey()
{
    // Opens on the current target; Cancel leaves the target unchanged.
    CMapToVtKeyDialog dialog(m_work.prompt, m_vtTarget, this);
    if (dialog.exec() == QDialog::Accepted)
        MapToVtKey(dialog.Selected());
}

// A preset rebuilds the default map with its entries; a template gives only its key map.
void CPageKeymap::ApplyPreset(int index)
{
    if (index < CKeyMap::PRESET_COUNT) {
        m_work.keyMap.LoadPreset(index);
    } else {
        // The template's other settings are loaded into a scratch copy and discarded.
        CSettings scratch;
        CKeyMap keyMap;
        if (m_work.templates.Load(m_presets->itemData(index).toString().toStdString(), scratch, keyMap) !=
            CSessionFile::LoadResult::Loaded) {
            // On failure the working map is left as it was.
            m_work.prompt.Message(CTemplateStore::kCannotLoadMessage, PromptButtons::Ok, PromptAnswer::Ok);
            return;
        }
        m_work.keyMap = keyMap;
    }
    ShowKey();
}
