/*
 * Three settings pages and the colour strip they share. Each page copies its settings into member
 * arrays on Load, edits only those copies through its controls, and writes them back on Save. The
 * colour map keeps four 16-byte arrays indexed by attribute combination: ShowEntry fills the
 * controls from them, and StoreEntry writes the controls back while m_showing blocks feedback. The
 * palette page keeps a 64-byte block, keeps sliders and fields in step, and stores a colour only
 * when all three fields are valid. The buttons page keeps one caption, string and action per row,
 * and changes them only when Set is pressed.
 */
#include "ui/CPageColors.h"

#include "platform/IUserPrompt.h"
#include "settings/ButtonBar.h"
#include "settings/CSettings.h"
#include "settings/SettingsTable.h"
#include "ui/SettingFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Entry i pairs with kAttributeBits[i], so Inverse is bit 8 and Blink bit 4 although they are
// listed third and fourth.
constexpr std::array<const char*, 4> kAttributeNames = {"Bold", "Underline", "Inverse", "Blink"};
constexpr std::array<const char*, 3> kComponentNames = {"&Red:", "&Green:", "&Blue:"};
constexpr std::array<const char*, 3> kButtonActions = {"Send String", "Run Script", "Run Script File"};
constexpr int kLargestComponent = 255;

// "Normal", or the attributes of combination k joined by " + ".
QString EntryName(int k)
{
    // Example: k = 9 has bits 1 and 8 and gives "Bold + Inverse"; k = 0 matches no bit and gives
    // "Normal".
    QStringList names;
    for (size_t i = 0; i < kAttributeNames.size(); ++i)
        if (k & CPageColorMap::kAttributeBits[i])
            names << QString::fromLatin1(kAttributeNames[i]);
    return names.isEmpty() ? QStringLiteral("Normal") : names.join(QStringLiteral(" + "));
}

// Copies exactly N bytes from the setting's block; nothing here checks that the block is that
// long.
template <size_t N>
void ReadBytes(const CSettings& settings, int setting, std::array<uint8_t, N>& bytes)
{
    std::copy_n(settings.GetBytes(setting), N, bytes.begin());
}

// Trimmed text must parse as an integer in 0..255: " 12 " gives 12, while "", "12a", "-1" and
// "256" give nullopt, which callers treat as an invalid field.
std::optional<int> ComponentIn(const QLineEdit& field)
{
    bool ok = false;
    const int value = field.text().trimmed().toInt(&ok);
    return ok && value >= 0 && value <= kLargestComponent ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Colour strip

CColourStrip::CColourStrip(QWidget* parent) : QWidget(parent)
{
    // 16 cells of 20 pixels make the strip 320 by 20, so painting and clicks map cells with plain
    // arithmetic.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
}

void CColourStrip::SetColours(const std::array<QColor, kColours>& colours)
{
    m_colours = colours;
    update();
}

void CColourStrip::SetCurrent(int index)
{
    // Emits nothing, so pages can move the mark while refreshing without running their chosen
    // handlers.
    m_current = index;
    update();
}

void CColourStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < kColours; ++i) {
        // Cell i spans x = 20·i to 20·i+19; the colour is inset 2 pixels and the frame 1, leaving
        // room for the current cell's 2-pixel highlight frame.
        const QRect cell(i * kCell, 0, kCell, kCell);
        painter.fillRect(cell.adjusted(2, 2, -2, -2), m_colours[i]);
        painter.setPen(i == m_current ? QPen(palette().highlight(), 2) : QPen(Qt::darkGray));
        painter.drawRect(cell.adjusted(1, 1, -1, -1));
    }
}

void CColourStrip::mousePressEvent(QMouseEvent* event)
{
    // Example: x = 45 gives 45 / 20 = 2, the third cell; x of 320 or more gives 16 and is ignored.
    const int index = event->position().toPoint().x() / kCell;
    if (index < 0 || index >= kColours)
        return;
    // The cell is marked before the signal, so a handler may move the mark back, as the palette
    // page does when its fields are invalid.
    SetCurrent(index);
    emit chosen(index);
}

// Colour i takes bytes 4i, 4i+1 and 4i+2 as red, green and blue; the fourth byte of each entry is
// not read. Colour 7 comes from bytes 28, 29 and 30.
std::array<QColor, CColourStrip::kColours> PaletteColours(const uint8_t* palette)
{
    std::array<QColor, CColourStrip::kColours> colours;
    for (int i = 0; i < CColourStrip::kColours; ++i)
        colours[i] = QColor(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
    return colours;
}

// ---------------------------------------------------------------------------------------
// Color Map

CPageColorMap::CPageColorMap(SettingsWork& work, QWidget* parent)
    : CSettingsPage(work, parent), m_entries(new QListWidget), m_mapped(new QCheckBox(QStringLiteral("&Mapped to:"))),
      m_fore(new CColourStrip), m_back(new CColourStrip), m_displayAttr(new QCheckBox(QStringLiteral("&Display Attribute"))),
      m_clear(new QPushButton(QStringLiteral("&Clear")))
{
    // All boxes start checked, so all 16 combinations are listed at first; toggling any box
    // rebuilds the list.
    auto* attributes = new QGroupBox(QStringLiteral("Attributes"));
    auto* attributeLayout = new QHBoxLayout(attributes);
    for (size_t i = 0; i < kAttributeNames.size(); ++i) {
        m_attributes[i] = new QCheckBox(QString::fromLatin1(kAttributeNames[i]));
        m_attributes[i]->setChecked(true);
        attributeLayout->addWidget(m_attributes[i]);
        connect(m_attributes[i], &QCheckBox::toggled, this, &CPageColorMap::ListEntries);
    }
    attributeLayout->addStretch();

    auto* mapping = new QFormLayout;
    mapping->addRow(m_mapped);
    mapping->addRow(QStringLiteral("Foreground:"), m_fore);
    mapping->addRow(QStringLiteral("Background:"), m_back);
    mapping->addRow(m_displayAttr);
    mapping->addRow(m_clear);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_entries, 1);
    middle->addLayout(mapping);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(attributes);
    layout->addLayout(middle, 1);

    ChainTabOrder({m_attributes[0], m_attributes[1], m_attributes[2], m_attributes[3], m_entries, m_mapped, m_fore,
                   m_back, m_displayAttr, m_clear});
    connect(m_entries, &QListWidget::currentRowChanged, this, &CPageColorMap::ShowEntry);
    for (QCheckBox* box : {m_mapped, m_displayAttr})
        connect(box, &QCheckBox::toggled, this, &CPageColorMap::StoreEntry);
    for (CColourStrip* strip : {m_fore, m_back})
        connect(strip, &CColourStrip::chosen, this, &CPageColorMap::StoreEntry);
    // Zeroes the mapped flag of all 16 combinations, not only the shown one; colours and display
    // flags stay and return if an entry is mapped again.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_mappedBytes.fill(0);
        ShowEntry();
    });
    ListEntries();
}

void CPageColorMap::Load()
{
    ReadBytes(m_work.settings, Setting::Mapped, m_mappedBytes);
    ReadBytes(m_work.settings, Setting::ForeColor, m_foreBytes);
    ReadBytes(m_work.settings, Setting::BackColor, m_backBytes);
    ReadBytes(m_work.settings, Setting::DisplayAttr, m_attrBytes);
    // Both strips use the saved palette; the palette page edits its own copy, so these colours do
    // not follow its unsaved changes.
    const auto colours = PaletteColours(m_work.settings.GetBytes(Setting::Palette));
    m_fore->SetColours(colours);
    m_back->SetColours(colours);
    ShowEntry();
}

void CPageColorMap::Save()
{
    // All 16 entries are written, including those hidden by unchecked attributes.
    m_work.settings.SetBytes(Setting::Mapped, m_mappedBytes.data(), m_mappedBytes.size());
    m_work.settings.SetBytes(Setting::ForeColor, m_foreBytes.data(), m_foreBytes.size());
    m_work.settings.SetBytes(Setting::BackColor, m_backBytes.data(), m_backBytes.size());
    m_work.settings.SetBytes(Setting::DisplayAttr, m_attrBytes.data(), m_attrBytes.size());
}

// The combinations made of the checked attributes only.
void CPageColorMap::ListEntries()
{
    // Kept so that the same combination stays current if it is still allowed after the rebuild.
    const int shown = CurrentEntry();
    int allowed = 0;
    for (size_t i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i]->isChecked())
            allowed |= kAttributeBits[i];
    // Blocks currentRowChanged, which would run ShowEntry on a half-built list; ShowEntry runs
    // once at the end instead.
    const QSignalBlocker blocker(m_entries);
    m_entries->clear();
    for (int k = 0; k < 16; ++k) {
        // Example: with Inverse unchecked, allowed is 1|2|4 = 7, so k = 8..15, which all have bit
        // 8, are skipped.
        if ((k & ~allowed) != 0)
            continue;
        auto* item = new QListWidgetItem(EntryName(k), m_entries);
        item->setData(Qt::UserRole, k);
        if (k == shown)
            m_entries->setCurrentItem(item);
    }
    // Normal (k = 0) is never skipped, so row 0 exists whenever the previous entry was filtered
    // out.
    if (m_entries->currentRow() < 0)
        m_entries->setCurrentRow(0);
    ShowEntry();
}

int CPageColorMap::CurrentEntry() const
{
    const QListWidgetItem* item = m_entries->currentItem();
    // Falls back to combination 0 when nothing is current, which keeps the byte-array index in
    // range.
    return item == nullptr ? 0 : item->data(Qt::UserRole).toInt();
}

void CPageColorMap::SelectEntry(int k)
{
    // Checking a box runs ListEntries, so k is listed before the rows are searched; other boxes
    // keep their state.
    for (size_t i = 0; i < m_attributes.size(); ++i)
        if (k & kAttributeBits[i])
            m_attributes[i]->setChecked(true);
    for (int row = 0; row < m_entries->count(); ++row)
        if (m_entries->item(row)->data(Qt::UserRole).toInt() == k)
            m_entries->setCurrentRow(row);
}

void CPageColorMap::ShowEntry()
{
    const int k = CurrentEntry();
    // setChecked emits toggled, which would run StoreEntry and write half-updated controls into
    // entry k without this flag.
    m_showing = true;
    m_mapped->setChecked(m_mappedBytes[k] != 0);
    // Only the low four bits pick the cell, so any stored byte names a cell in 0..15.
    m_fore->SetCurrent(m_foreBytes[k] & 0x0F);
    m_back->SetCurrent(m_backBytes[k] & 0x0F);
    m_displayAttr->setChecked(m_attrBytes[k] != 0);
    for (QWidget* control : std::initializer_list<QWidget*>{m_fore, m_back, m_displayAttr})
        control->setEnabled(m_mapped->isChecked());
    m_showing = false;
}

void CPageColorMap::StoreEntry()
{
    if (m_showing)
        return;
    const int k = CurrentEntry();
    m_mappedBytes[k] = m_mapped->isChecked() ? 1 : 0;
    // A strip with no current cell reports -1, which is stored as colour 0.
    m_foreBytes[k] = static_cast<uint8_t>(std::max(m_fore->Current(), 0));
    m_backBytes[k] = static_cast<uint8_t>(std::max(m_back->Current(), 0));
    m_attrBytes[k] = m_displayAttr->isChecked() ? 1 : 0;
    // Re-applies the enable state after the mapped box changes.
    ShowEntry();
}

// ---------------------------------------------------------------------------------------
// Palette

CPagePalette::CPagePalette(SettingsWork& work, QWidget* parent)
    : CSettingsPage(work, parent), m_strip(new CColourStrip), m_default(new QPushButton(QStringLiteral("&Default")))
{
    auto* grid = new QGridLayout;
    for (int c = 0; c < 3; ++c) {
        m_sliders[c] = new QSlider(Qt::Horizontal);
        m_sliders[c]->setRange(0, kLargestComponent);
        m_fields[c] = new QLineEdit;
        m_fields[c]->setMaximumWidth(60);
        auto* label = new QLabel(QString::fromLatin1(kComponentNames[c]));
        label->setBuddy(m_fields[c]);
        grid->addWidget(label, c, 0);
        grid->addWidget(m_sliders[c], c, 1);
        grid->addWidget(m_fields[c], c, 2);
        connect(m_sliders[c], &QSlider::valueChanged, this, [this, c](int value) {
            m_fields[c]->setText(QString::number(value));
            StoreFields();
        });
        // textEdited fires only for typing, not for setText. The slider moves under a blocker so
        // that its valueChanged does not rewrite the text being typed. Invalid text leaves the
        // slider alone, and StoreFields then stores nothing.
        connect(m_fields[c], &QLineEdit::textEdited, this, [this, c] {
            if (const std::optional<int> value = ComponentIn(*m_fields[c])) {
                const QSignalBlocker blocker(m_sliders[c]);
                m_sliders[c]->setValue(*value);
            }
            StoreFields();
        });
    }
    auto* note = new QLabel(QString::fromLatin1(kNote));
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Color:")));
    layout->addWidget(m_strip);
    layout->addLayout(grid);
    layout->addWidget(m_default, 0, Qt::AlignLeft);
    layout->addWidget(note);
    layout->addStretch();

    ChainTabOrder({m_strip, m_sliders[0], m_fields[0], m_sliders[1], m_fields[1], m_sliders[2], m_fields[2], m_default});
    connect(m_strip, &CColourStrip::chosen, this, &CPagePalette::SelectColour);
    connect(m_default, &QPushButton::clicked, this, [this] {
        // Resets all 16 colours and keeps the current index; nothing is saved until Save.
        std::copy_n(CSettings::Descriptor(Setting::Palette).defaultBytes, m_palette.size(), m_palette.begin());
        ShowColour();
    });
}

void CPagePalette::Load()
{
    std::copy_n(m_work.settings.GetBytes(Setting::Palette), m_palette.size(), m_palette.begin());
    ShowColour();
}

QString CPagePalette::Check()
{
    // Fields are checked red, then green, then blue, and the first invalid one gets focus.
    for (QLineEdit* field : m_fields) {
        if (!ComponentIn(*field)) {
            field->setFocus();
            return RangeMessage(0, kLargestComponent);
        }
    }
    return {};
}

void CPagePalette::Save()
{
    // Takes in pending field text; if a field is invalid, the last stored values are written
    // instead.
    StoreFields();
    m_work.settings.SetBytes(Setting::Palette, m_palette.data(), m_palette.size());
}

// Another colour is chosen only while the fields hold a colour; otherwise the page keeps
// the entry shown, so that the message points at the field to mend.
void CPagePalette::SelectColour(int index)
{
    // The strip has already marked the clicked cell, so the mark returns to the colour still being
    // edited.
    if (!StoreFields()) {
        m_strip->SetCurrent(m_index);
        m_work.prompt.Message(Check().toStdString(), PromptButtons::Ok, PromptAnswer::Ok);
        return;
    }
    m_index = index;
    ShowColour();
}

bool CPagePalette::StoreFields()
{
    // All three fields are parsed before any byte is written, so an invalid field leaves the whole
    // colour unchanged.
    std::array<int, 3> values{};
    for (int c = 0; c < 3; ++c) {
        const std::optional<int> value = ComponentIn(*m_fields[c]);
        if (!value)
            return false;
        values[c] = *value;
    }
    for (int c = 0; c < 3; ++c)
        m_palette[4 * m_index + c] = static_cast<uint8_t>(values[c]);
    m_strip->SetColours(PaletteColours(m_palette.data()));
    return true;
}

void CPagePalette::ShowColour()
{
    m_strip->SetColours(PaletteColours(m_palette.data()));
    m_strip->SetCurrent(m_index);
    for (int c = 0; c < 3; ++c) {
        // Without the blocker, valueChanged would run StoreFields while later fields still hold
        // the previous colour's text, and store a mix into this colour.
        const QSignalBlocker blocker(m_sliders[c]);
        m_sliders[c]->setValue(m_palette[4 * m_index + c]);
        m_fields[c]->setText(QString::number(m_palette[4 * m_index + c]));
    }
}

// ---------------------------------------------------------------------------------------
// Buttons

CPageButtons::CPageButtons(SettingsWork& work, QWidget* parent)
    : CSettingsPage(work, parent), m_list(new QListWidget), m_caption(new QLineEdit), m_action(new QComboBox),
      m_string(new QLineEdit), m_set(new QPushButton(QStringLiteral("&Set")))
{
    for (const char* action : kButtonActions)
        m_action->addItem(QString::fromLatin1(action));
    for (int row = 0; row < kButtonCount; ++row)
        m_list->addItem(QString());
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("&Caption:"), m_caption);
    form->addRow(QStringLiteral("&Action:"), m_action);
    form->addRow(QStringLiteral("S&tring:"), m_string);
    form->addRow(QString(), m_set);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(form);
    connect(m_list, &QListWidget::currentRowChanged, this, &CPageButtons::ShowButton);
    connect(m_set, &QPushButton::clicked, this, &CPageButtons::SetCurrent);
}

QString CPageButtons::RowText(int row) const
{
    // Example: row 0 with caption "Help" reads "Button #01: Help".
    return QString::asprintf("Button #%02d: ", row + 1) + m_buttons[row].caption;
}

void CPageButtons::Load()
{
    for (int row = 0; row < kButtonCount; ++row) {
        Button& button = m_buttons[row];
        button.caption = QString::fromStdString(m_work.settings.GetArrayString(Setting::ButtonCaption, row));
        button.string = QString::fromStdString(m_work.settings.GetArrayString(Setting::ButtonString, row));
        button.action = m_work.settings.GetArrayInt(Setting::ButtonAction, row);
        m_list->item(row)->setText(RowText(row));
    }
    // On the first Load no row is current, so row 0 is chosen; on later loads the current row is
    // kept.
    if (m_list->currentRow() < 0)
        m_list->setCurrentRow(0);
    // An unchanged current row emits no currentRowChanged, yet the fields must show the values
    // just loaded.
    ShowButton(m_list->currentRow());
}

void CPageButtons::Save()
{
    for (int row = 0; row < kButtonCount; ++row) {
        const Button& button = m_buttons[row];
        m_work.settings.SetArrayString(Setting::ButtonCaption, row, button.caption.toStdString());
        m_work.settings.SetArrayString(Setting::ButtonString, row, button.string.toStdString());
        m_work.settings.SetArrayInt(Setting::ButtonAction, row, button.action);
    }
}

void CPageButtons::ShowButton(int row)
{
    if (row < 0)
        return;
    const Button& button = m_buttons[row];
    m_caption->setText(button.caption);
    // An action outside the combo's range shows no selection.
    m_action->setCurrentIndex(button.action >= 0 && button.action < m_action->count() ? button.action : -1);
    m_string->setText(button.string);
}

void CPageButtons::SetCurrent()
{
    // Field edits take effect only here; choosing another row first discards them, because
    // ShowButton overwrites the fields.
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    Button& button = m_buttons[row];
    button.caption = m_caption->text();
    button.string = m_string->text();
    // With no selection (-1), action 0 is stored.
    button.action = std::max(m_action->currentIndex(), 0);
    m_list->item(row)->setText(RowText(row));
}
