/*
 * Builds the settings sheet's pages from constant tables of bound fields, one table per page, and
 * adds each page's own controls below those fields. Each page's Load and Save first run the field
 * page's versions, then move their extra values between their own controls or members and the
 * working settings. The General page keeps the login user, password and script in members between
 * Load and Save and edits them through a modal dialog. A chosen template is read into copies
 * before it replaces the working settings and key map, and then every page is asked to reload.
 */
#include "ui/CSettingsPages.h"

#include "ui/PrintSetup.h"

#include "settings/CKeyMap.h"
#include "settings/CSettings.h"
#include "settings/CTemplateStore.h"
#include "settings/SettingsTable.h"
#include "terminal/CharsetTables.h"
#include "transport/CTransport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <iterator>
#include <vector>

namespace {

using K = SettingField::Kind;

// Builds the OK and Cancel row for a modal dialog, wired so that exec() returns Accepted or
// Rejected. The box has no parent until the caller adds it to the dialog's layout, which then owns
// it.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// ----- General

constexpr SettingField kGeneralFields[] = {
    {K::Text, Setting::Title, "Session Title:"},
    {K::Check, Setting::AutoClose, "Automatically close terminal window after disconnected"},
    {K::Check, Setting::Maximize, "Maximize terminal window while creating"},
    {K::Check, Setting::CopySpace, "Include selected spaces at end of lines while copying to clipboard"},
    {K::Check, Setting::AutoCopy, "Automatically copy to clipboard after text selected"},
    {K::Check, Setting::FitFont, "Automatically change font size to fit in window"},
    {K::Check, Setting::AutoExit, "Automatically quit application after all sessions closed"},
    {K::Check, Setting::CaptureDebug, "(DEBUG) Log control sequences while capturing into file"},
    {K::Check, Setting::HostScript, "Allow host to access protected script functions"},
    {K::Check, Setting::LoginScript, "Use login script"},
};

// ----- International

// List position p stands for set number kCharsetPositions[p]; the last is UTF-8, which new
// network sessions use.
constexpr std::array<int, 15> kCharsetPositions = {1, 4, 5, 6, 7, 8, 15, 9, 13, 14, 10, 11, 12, 16, Charset::Utf8};

// Builds the list on the first call and keeps it in a function-local static, so the spans stored
// in kIntlFields stay valid for the whole run. Each choice stores the set number, not the list
// position: position 6, for example, stores 15.
std::span<const FieldChoice> CharsetChoices()
{
    static const std::vector<FieldChoice> choices = [] {
        std::vector<FieldChoice> made;
        for (int number : kCharsetPositions)
            made.push_back({FindCharset(number)->name, number});
        return made;
    }();
    return choices;
}

// This is the only table here that is not constexpr, because its choices come from CharsetChoices
// at run time. Both lists share the same choices.
const SettingField kIntlFields[] = {
    {K::List, Setting::PrimarySet, "Primary Character Set:", CharsetChoices()},
    {K::List, Setting::SecondarySet, "Secondary Character Set:", CharsetChoices()},
    {K::Check, Setting::ForceASCII, "Force Incoming Data to 7-bit ASCII"},
    {K::Check, Setting::DBCS, "Host Uses Double Byte Charset"},
};

// ----- Terminal

constexpr FieldChoice kColumns[] = {{"80 Columns", 80}, {"132 Columns", 132}};
// A choice's second member is the value stored, not its position, so a table may list values in
// any order. Here the first button, "Interpret", stores 1.
constexpr FieldChoice kInterpret[] = {{"Interpret", 1}, {"Display", 0}};
constexpr FieldChoice kLocal[] = {{"On Line", 0}, {"Local", 1}};
constexpr FieldChoice kControls[] = {{"7-bit Controls", 0}, {"8-bit Controls", 1}};
constexpr FieldChoice kTermIds[] = {{"VT420", 0}, {"VT320", 1}, {"VT220", 2}, {"VT102", 3}, {"VT101", 4}, {"VT100", 5}};
constexpr FieldChoice kMouse[] = {{"None", 0}, {"X10 Mouse Report", 1}, {"DEC Locator", 2}};

// A Number field takes no choices ({}) and ends with its lowest and highest accepted values;
// History Lines accepts 0 to 32767. Page Arrangement is not in this table: the constructor inserts
// it as the form's second row, right after Columns.
constexpr SettingField kTerminalFields[] = {
    {K::Radio, Setting::Columns, "Columns:", kColumns},
    {K::Radio, Setting::Interpret, "Controls:", kInterpret},
    {K::Radio, Setting::Local, "Mode:", kLocal},
    {K::Radio, Setting::EightBitChars, "Transmit:", kControls},
    {K::List, Setting::TermID, "Terminal ID:", kTermIds},
    {K::Number, Setting::SaveLines, "History Lines:", {}, 0, 32767},
    {K::KeyText, Setting::AnswerBack, "Answer Back Message:"},
    {K::Check, Setting::HideABM, "Hide"},
    {K::List, Setting::MouseSupport, "Mouse Support:", kMouse},
    {K::Check, Setting::AutoWrap, "Enable Auto Wrap"},
    {K::Check, Setting::LocalEcho, "Local Echo On"},
    {K::Check, Setting::SaveAll, "Save Everything"},
};

// "Page Arrangement:" position p: 6 - p pages of kArrangementLines[p] lines.
constexpr std::array<int, 6> kArrangementLines = {24, 25, 36, 48, 72, 144};
// Position p shows kMostPages - p pages, so position 0 is 6 pages of 24 lines and position 5 is 1
// page of 144 lines. Load, Check and Save all convert with this same subtraction.
constexpr int kMostPages = 6;

// ----- Display

constexpr FieldChoice kScreen[] = {{"Dark Screen", 1}, {"Light Screen", 0}};
constexpr FieldChoice kCursorVisible[] = {{"Cursor Visible", 1}, {"Cursor Invisible", 0}};
constexpr FieldChoice kCursorType[] = {{"Block Cursor", 0}, {"Underline Cursor", 1}};
constexpr FieldChoice kCursorBlink[] = {{"Blink Cursor", 1}, {"Steady Cursor", 0}};
constexpr FieldChoice kLineDraw[] = {{"Use Display Font", 0}, {"Draw Lines", 1}};
// These bounds apply to both the 80-column and the 132-column size fields.
constexpr int kSmallestFont = 4;
constexpr int kLargestFont = 36;

constexpr SettingField kDisplayFields[] = {
    {K::Radio, Setting::DarkScreen, "Screen:", kScreen},
    {K::Radio, Setting::CursorVisible, "Cursor:", kCursorVisible},
    {K::Radio, Setting::CursorType, "Cursor Shape:", kCursorType},
    {K::Radio, Setting::CursorBlink, "Cursor Blink:", kCursorBlink},
    {K::Radio, Setting::LineDraw, "Line Drawing:", kLineDraw},
    {K::Text, Setting::FontName, "Display Font:"},
    {K::Number, Setting::FontSize, "Size:", {}, kSmallestFont, kLargestFont},
    {K::Check, Setting::FontBold, "Bold"},
    {K::Text, Setting::FontName132, "Font for 132 Columns:"},
    {K::Number, Setting::FontSize132, "Size (132 Columns):", {}, kSmallestFont, kLargestFont},
    {K::Check, Setting::FontBold132, "Bold (132 Columns)"},
    {K::Check, Setting::FontUse80, "Same as 80 Cols"},
    {K::Check, Setting::BlinkText, "Enable Blinking Text"},
    {K::Check, Setting::StatusLine, "Display Status Line"},
};

// ----- Keyboard

constexpr FieldChoice kKeypad[] = {{"Numeric Keypad", 1}, {"Application Keypad", 0}};
// "Normal Cursor" stores 1, so a stored 0 means application mode; the keypad setting works the
// same way.
constexpr FieldChoice kCursorKeys[] = {{"Normal Cursor", 1}, {"Application Cursor", 0}};
constexpr FieldChoice kNewLine[] = {{"No New Line", 0}, {"New Line", 1}};
constexpr FieldChoice kMarginBell[] = {{"Margin Bell Off", 0}, {"Margin Bell On", 1}};
constexpr FieldChoice kWarningBell[] = {{"Warning Bell Off", 0}, {"Warning Bell On", 1}};
constexpr FieldChoice kBackArrow[] = {{"Delete", 1}, {"Back Space", 0}};
constexpr FieldChoice kNumLock[] = {{"PF1", 0}, {"Switch Keypad Mode", 1}};

constexpr SettingField kKeyboardFields[] = {
    {K::Radio, Setting::NumericKeypad, "Keypad:", kKeypad},
    {K::Radio, Setting::CursorKeys, "Cursor Keys:", kCursorKeys},
    {K::Radio, Setting::NewLine, "Return Key:", kNewLine},
    {K::Radio, Setting::MarginBell, "Margin Bell:", kMarginBell},
    {K::Radio, Setting::WarningBell, "Warning Bell:", kWarningBell},
    {K::Radio, Setting::BackArrow, "Backarrow Key:", kBackArrow},
    {K::Radio, Setting::NumLock, "Num Lock Key:", kNumLock},
};

// ----- Print

constexpr FieldChoice kPrintTo[] = {{"Printer Driver", 0}, {"Redirect to Windows", 1}, {"Direct to Port", 2}};
// The port setting stores the index; the device names are only labels.
constexpr FieldChoice kPrintPorts[] = {{"/dev/lp0", 0}, {"/dev/lp1", 1}, {"/dev/lp2", 2}, {"/dev/lp3", 3}};
// Index i becomes button id i in the print-state group, and Save writes that id back as the
// session's print state.
constexpr std::array<const char*, 3> kPrintStates = {"Normal", "Auto Print", "Transparent Printing"};

// Print font sizes accept 4 to 64, a wider range than the display fonts' 4 to 36.
constexpr SettingField kPrintFields[] = {
    {K::Radio, Setting::PrintTo, "Print To:", kPrintTo},
    {K::List, Setting::PrintPort, "Port:", kPrintPorts},
    {K::Text, Setting::PrintFontName, "Print Font:"},
    {K::Number, Setting::PrintFontSize, "Size:", {}, 4, 64},
    {K::Check, Setting::PrintFontBold, "Bold"},
    {K::Check, Setting::FFNeeded, "Send FF while finish"},
    {K::Number, Setting::JobTimeout, "Job Timeout (seconds):", {}, 0, 3600},
};

// ----- Communication, by connection type

constexpr FieldChoice kComPorts[] = {{"COM1", 0}, {"COM2", 1}, {"COM3", 2}, {"COM4", 3},
                                     {"COM5", 4}, {"COM6", 5}, {"COM7", 6}, {"COM8", 7}};
constexpr FieldChoice kParity[] = {{"No Parity", 0}, {"Even", 1}, {"Odd", 2}, {"Mark", 3}, {"Space", 4}};
constexpr FieldChoice kStopBits[] = {{"1 Bit", 0}, {"1.5 Bits", 1}, {"2 Bits", 2}};
constexpr FieldChoice kDataLength[] = {{"6", 6}, {"7", 7}, {"8", 8}};
constexpr FieldChoice kFlow[] = {{"None", 0}, {"Xon/Xoff", 1}, {"Hardware", 2}};
constexpr int kHighestPort = 65535;

// Telnet binds the proxy port to Setting::Speed, the setting the serial table uses for the baud
// rate. Likewise, Port is a TCP port here but a COM index for serial, and HostName holds a phone
// number for a modem. Only one table is shown per session, so a setting's meaning and bounds
// follow the connection type.
constexpr SettingField kTelnetFields[] = {
    {K::Text, Setting::HostName, "Host:"},
    {K::Number, Setting::Port, "Port:", {}, 0, kHighestPort},
    {K::Text, Setting::Proxy, "Telnet Proxy:"},
    {K::Number, Setting::Speed, "Proxy Port:", {}, 0, kHighestPort},
};
constexpr SettingField kSerialFields[] = {
    {K::List, Setting::Port, "Port:", kComPorts},
    {K::Number, Setting::Speed, "Baud Rate:", {}, 50, 4000000},
    {K::List, Setting::Parity, "Parity Check:", kParity},
    {K::List, Setting::StopBits, "Stop Bits:", kStopBits},
    {K::List, Setting::DataLength, "Data Length:", kDataLength},
    {K::List, Setting::FlowControl, "Flow Control:", kFlow},
};
constexpr SettingField kModemFields[] = {
    {K::Text, Setting::HostName, "Phone Number:"},
};
constexpr SettingField kSshFields[] = {
    {K::Text, Setting::HostName, "Host:"},
    {K::Number, Setting::Port, "Port:", {}, 0, kHighestPort},
    {K::Text, Setting::SshUser, "User Name:"},
};

// Picks the table for the stored host type. Both SSH versions share one table, and any other type
// gets an empty span, for which CPageTrans shows a note instead of fields.
std::span<const SettingField> ConnectionFields(int hostType)
{
    switch (hostType) {
    case HOST_TELNET:
        return kTelnetFields;
    case HOST_SERIAL:
        return kSerialFields;
    case HOST_MODEM:
        return kModemFields;
    case HOST_SSH2:
    case HOST_SSH1:
        return kSshFields;
    default:
        return {};
    }
}

// ----- File Transfer

constexpr SettingField kXferFields[] = {
    {K::Check, Setting::AutoRecv, "Automatically Receive"},
    {K::KeyText, Setting::ZModemInit, "Initial String:"},
    {K::Text, Setting::RecvDir, "File Directory:"},
};

} // namespace

// ---------------------------------------------------------------------------------------
// Login script

CLoginScriptDialog::CLoginScriptDialog(const QString& userId, const QString& password, const QString& script,
                                       QWidget* parent)
    : QDialog(parent), m_userId(new QLineEdit(userId)), m_password(new QLineEdit(password)),
      m_editScript(new QPushButton(QStringLiteral("&Edit Script ..."))), m_script(script)
{
    setWindowTitle(QStringLiteral("Login Script"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&User ID:"), m_userId);
    form->addRow(QStringLiteral("&Password:"), m_password);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_editScript, 0, Qt::AlignLeft);
    // OK and Cancel only close the dialog; the caller reads the line edits and Script()
    // afterwards.
    layout->addWidget(OkCancel(this));
    connect(m_editScript, &QPushButton::clicked, this, &CLoginScriptDialog::EditScript);
    setMinimumWidth(320);
}

// Opens the editor on the current script and keeps its text only on OK. Cancelling in the editor
// leaves the script as it was, and the outer dialog's values are taken only if that dialog is
// accepted.
void CLoginScriptDialog::EditScript()
{
    CScriptTextDialog editor(m_script, this);
    if (editor.exec() == QDialog::Accepted)
        m_script = editor.Text()->toPlainText();
}

CScriptTextDialog::CScriptTextDialog(const QString& script, QWidget* parent)
    : QDialog(parent), m_text(new QPlainTextEdit(script))
{
    setWindowTitle(QStringLiteral("Edit Script"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab moves focus instead of inserting a tab character, so the keyboard can still reach OK and
    // Cancel.
    m_text->setTabChangesFocus(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(OkCancel(this));
    resize(520, 320);
}

// ---------------------------------------------------------------------------------------
// General

CPageGeneral::CPageGeneral(SettingsWork& work, QWidget* parent)
    : CFieldPage(work, kGeneralFields, parent), m_loginScript(new QPushButton(QStringLiteral("&Login Script ..."))),
      m_template(new QComboBox)
{
    // The cast relies on the LoginScript control being a check box. Toggling it enables the button
    // at once; Load still sets the button's state itself, because setChecked emits toggled only
    // when the state changes.
    auto* loginBox = static_cast<QCheckBox*>(Control(Setting::LoginScript));
    connect(loginBox, &QCheckBox::toggled, m_loginScript, &QPushButton::setEnabled);
    // Each click builds a fresh dialog from the members. Reopening it therefore shows the last
    // values accepted, even before the page is saved.
    connect(m_loginScript, &QPushButton::clicked, this, [this] {
        CLoginScriptDialog dialog(QString::fromStdString(m_userId), QString::fromStdString(m_password),
                                  QString::fromStdString(m_script), this);
        RunLoginScriptDialog(dialog);
    });
    for (const std::string& name : work.templates.Names())
        m_template->addItem(QString::fromStdString(name));
    // No template is shown as chosen at the start. activated fires only on a user's choice, even
    // when the same name is picked again, so each pick loads that template afresh.
    m_template->setCurrentIndex(-1);
    connect(m_template, &QComboBox::activated, this, &CPageGeneral::UseTemplate);

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* templateLabel = new QLabel(QStringLiteral("Use &Template:"));
    templateLabel->setBuddy(m_template);
    rowLayout->addWidget(m_loginScript);
    rowLayout->addStretch();
    rowLayout->addWidget(templateLabel);
    rowLayout->addWidget(m_template, 1);
    AddBelow(row);
}

void CPageGeneral::Load()
{
    CFieldPage::Load();
    // The members below carry these three settings from Load to Save; the General fields do not
    // bind them.
    m_loginScript->setEnabled(m_work.settings.GetInt(Setting::LoginScript) != 0);
    m_userId = m_work.settings.GetString(Setting::UserID);
    m_password = m_work.settings.GetString(Setting::Password);
    m_script = m_work.settings.GetString(Setting::Script);
}

void CPageGeneral::Save()
{
    // The members are written back even if the dialog was never opened, in which case they return
    // what Load read.
    CFieldPage::Save();
    m_work.settings.SetString(Setting::UserID, m_userId);
    m_work.settings.SetString(Setting::Password, m_password);
    m_work.settings.SetString(Setting::Script, m_script);
}

// exec() blocks until the dialog closes. Only on Accepted are all three values taken, converted to
// UTF-8 std::string.
void CPageGeneral::RunLoginScriptDialog(CLoginScriptDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_userId = dialog.UserId()->text().toStdString();
    m_password = dialog.Password()->text().toStdString();
    m_script = dialog.Script().toStdString();
}

// Read into copies first, so that a file that fails half-way changes nothing.
void CPageGeneral::UseTemplate(int index)
{
    CSettings settings;
    settings.CopyFrom(m_work.settings);
    CKeyMap keyMap = m_work.keyMap;
    // The template is looked up by the name shown at the activated position.
    if (!m_work.templates.LoadWithMessages(m_template->itemText(index).toStdString(), settings, keyMap, m_work.prompt))
        return;
    m_work.settings.CopyFrom(settings);
    m_work.keyMap = keyMap;
    // Every page reloads from the replaced copies, so edits not yet saved on any page are
    // overwritten by the template's values.
    emit workReplaced();
}

// ---------------------------------------------------------------------------------------
// International

CPageIntl::CPageIntl(SettingsWork& work, QWidget* parent)
    : CFieldPage(work, kIntlFields, parent), m_useNrc(new QCheckBox(QStringLiteral("Using &NRC"))),
      m_national(new QComboBox)
{
    // A set's position in this list is the NRC value that is stored.
    for (const NationalSet& set : NationalSets())
        m_national->addItem(QString::fromLatin1(set.name));
    connect(m_useNrc, &QCheckBox::toggled, m_national, &QComboBox::setEnabled);
    auto* group = new QGroupBox(QStringLiteral("National Replacement Characters"));
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(m_useNrc);
    layout->addWidget(m_national, 1);
    AddBelow(group);
}

void CPageIntl::Load()
{
    CFieldPage::Load();
    const int nrc = m_work.settings.GetInt(Setting::NRC);
    m_useNrc->setChecked(nrc != 0);
    m_national->setEnabled(nrc != 0);
    // A stored 0 leaves the box unchecked with position 0 selected, and a value outside the list
    // also falls back to position 0. A checked box at position 0 saves 0, which the next Load
    // shows as unchecked.
    m_national->setCurrentIndex(nrc >= 0 && nrc < m_national->count() ? nrc : 0);
}

// Clearing "Using NRC" stores 0, the set that replaces nothing.
void CPageIntl::Save()
{
    CFieldPage::Save();
    m_work.settings.SetInt(Setting::NRC, m_useNrc->isChecked() ? m_national->currentIndex() : 0);
}

// ---------------------------------------------------------------------------------------
// Terminal

CPageTerminal::CPageTerminal(SettingsWork& work, QWidget* parent)
    : CFieldPage(work, kTerminalFields, parent), m_arrangement(new QComboBox)
{
    // The items read, for example, "6 Pages of 24 Lines" for p = 0 and "1 Page of 144 Lines" for p
    // = 5.
    for (size_t p = 0; p < kArrangementLines.size(); ++p) {
        const int pages = kMostPages - static_cast<int>(p);
        m_arrangement->addItem(QStringLiteral("%1 %2 of %3 Lines")
                                   .arg(pages)
                                   .arg(pages == 1 ? QStringLiteral("Page") : QStringLiteral("Pages"))
                                   .arg(kArrangementLines[p]));
    }
    Form()->insertRow(1, QStringLiteral("Page Arrangement:"), m_arrangement);
    // Created after the fields, the combo would otherwise come last in the tab order. Chaining it
    // from the last Columns button to the first Controls button puts it where it is shown.
    ChainTabOrder({Control(Setting::Columns)->findChildren<QRadioButton*>().last(), m_arrangement,
                   Control(Setting::Interpret)->findChildren<QRadioButton*>().first()});
    connect(static_cast<QCheckBox*>(Control(Setting::HideABM)), &QCheckBox::toggled, this,
            &CPageTerminal::ShowAnswerBackHidden);
}

void CPageTerminal::ShowAnswerBackHidden(bool hidden)
{
    // Password echo masks the answer-back text while Hide is checked; the text itself is kept as
    // typed.
    static_cast<QLineEdit*>(Control(Setting::AnswerBack))->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void CPageTerminal::Load()
{
    CFieldPage::Load();
    // For example, a stored 2 pages gives position 4, "2 Pages of 72 Lines". A stored 0 gives 6
    // and a stored 7 gives -1; both are out of range, so nothing is selected.
    const int position = kMostPages - m_work.settings.GetInt(Setting::Pages);
    m_arrangement->setCurrentIndex(position >= 0 && position < m_arrangement->count() ? position : -1);
    // This is set directly because loading the check box emits toggled only when its state
    // changes.
    ShowAnswerBackHidden(m_work.settings.GetInt(Setting::HideABM) != 0);
}

// A stored number of pages outside 1..6 shows no arrangement; the page does not close until
// one is chosen, so no geometry the terminal cannot hold is stored.
QString CPageTerminal::Check()
{
    if (m_arrangement->currentIndex() < 0) {
        m_arrangement->setFocus();
        return QStringLiteral("Please select a page arrangement.");
    }
    // The arrangement is checked before the bound fields, so its message comes first.
    return CFieldPage::Check();
}

void CPageTerminal::Save()
{
    CFieldPage::Save();
    // Save runs only after Check has passed, so position is 0 to 5 here. Position 3, for example,
    // stores 3 pages and 48 lines.
    const int position = m_arrangement->currentIndex();
    m_work.settings.SetInt(Setting::Pages, kMostPages - position);
    m_work.settings.SetInt(Setting::Lines, kArrangementLines[position]);
}

// ---------------------------------------------------------------------------------------
// Display

CPageDisplay::CPageDisplay(SettingsWork& work, QWidget* parent) : CFieldPage(work, kDisplayFields, parent)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* select80 = new QPushButton(QStringLiteral("&Select Font..."));
    auto* select132 = new QPushButton(QStringLiteral("Select Font for &132 Columns..."));
    layout->addWidget(select80);
    layout->addWidget(select132);
    layout->addStretch();
    AddBelow(row);
    connect(select80, &QPushButton::clicked, this, [this] { SelectFont(Setting::FontName, Setting::FontSize); });
    connect(select132, &QPushButton::clicked, this, [this] { SelectFont(Setting::FontName132, Setting::FontSize132); });
}

void CPageDisplay::SelectFont(int nameSetting, int sizeSetting)
{
    auto* name = static_cast<QLineEdit*>(Control(nameSetting));
    auto* size = static_cast<QLineEdit*>(Control(sizeSetting));
    bool ok = false;
    // The dialog opens on the face and size now in the fields, not the stored ones, and lists only
    // monospaced fonts. The cast assumes the size control is a line edit.
    const QFont font = QFontDialog::getFont(&ok, QFont(name->text(), size->text().toInt()), this,
                                            QStringLiteral("Select Font"), QFontDialog::MonospacedFonts);
    // Cancelling leaves both fields unchanged.
    if (!ok)
        return;
    name->setText(font.family());
    // The chosen size goes in as text and is checked with the rest of the page, so a size the
    // dialog allows can still be refused outside 4 to 36.
    size->setText(QString::number(font.pointSize()));
}

// ---------------------------------------------------------------------------------------
// Keyboard, Communication, File Transfer

CPageKeyboard::CPageKeyboard(SettingsWork& work, QWidget* parent) : CFieldPage(work, kKeyboardFields, parent) {}

CPageTrans::CPageTrans(SettingsWork& work, QWidget* parent)
    : CFieldPage(work, ConnectionFields(work.settings.GetInt(Setting::HostType)), parent)
{
    // The table is chosen once, from the host type in the working settings when the page is built;
    // a later change of that setting does not swap the fields.
    if (ConnectionFields(work.settings.GetInt(Setting::HostType)).empty())
        AddBelow(new QLabel(QStringLiteral("This connection has no settings of its own.")));
}

CPageXfer::CPageXfer(SettingsWork& work, QWidget* parent) : CFieldPage(work, kXferFields, parent) {}

// ---------------------------------------------------------------------------------------
// Print

CPagePrint::CPagePrint(SettingsWork& work, QWidget* parent)
    : CFieldPage(work, kPrintFields, parent), m_printState(new QButtonGroup(this)), m_printer(new QLabel),
      m_useDefault(new QPushButton(QStringLiteral("Use &Default"))),
      m_setup(new QPushButton(QStringLiteral("Set&up...")))
{
    auto* stateGroup = new QGroupBox(QStringLiteral("Print State"));
    auto* stateLayout = new QHBoxLayout(stateGroup);
    for (size_t i = 0; i < kPrintStates.size(); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(kPrintStates[i]));
        m_printState->addButton(button, static_cast<int>(i));
        stateLayout->addWidget(button);
    }
    // The group is still shown when the work has no print state, but it cannot be changed.
    stateGroup->setEnabled(work.printState.has_value());
    AddBelow(stateGroup);

    auto* printerGroup = new QGroupBox(QStringLiteral("Printer"));
    auto* printerLayout = new QHBoxLayout(printerGroup);
    printerLayout->addWidget(m_printer, 1);
    printerLayout->addWidget(m_useDefault);
    printerLayout->addWidget(m_setup);
    AddBelow(printerGroup);
    // The groups are built after the fields, so this chain sets the tab order to follow the
    // controls as laid out.
    ChainTabOrder({Control(Setting::JobTimeout), m_printState->button(0), m_printState->button(1),
                   m_printState->button(2), m_useDefault, m_setup});
    connect(m_useDefault, &QPushButton::clicked, this, [this] {
        m_defaultPrinter = true;
        ShowPrinter();
    });
    connect(m_setup, &QPushButton::clicked, this, [this] {
        // Print Setup works on the working settings directly rather than waiting for Save; when it
        // returns false, the flag and the label stay as they were.
        if (!RunPrintSetup(m_work.settings, this))
            return;
        m_defaultPrinter = false;
        ShowPrinter();
    });
}

void CPagePrint::ShowPrinter()
{
    // The label shows either the default name or the printer now stored in the working settings.
    m_printer->setText(m_defaultPrinter ? QString::fromLatin1(kDefaultPrinter)
                                        : QString::fromStdString(m_work.settings.GetString(Setting::PrinterName)));
}

void CPagePrint::Load()
{
    CFieldPage::Load();
    // With no print state, "Normal" (id 0) is checked. button() returns null for an id outside 0
    // to 2, and then nothing is checked.
    if (QAbstractButton* state = m_printState->button(m_work.printState.value_or(0)))
        state->setChecked(true);
    m_defaultPrinter = m_work.settings.GetInt(Setting::DefaultPrinter) != 0;
    ShowPrinter();
}

void CPagePrint::Save()
{
    CFieldPage::Save();
    // The print state is written back only when the session has one, which matches the group being
    // enabled.
    if (m_work.printState)
        m_work.printState = m_printState->checkedId();
    // Only a choice of the default printer is written here; otherwise DefaultPrinter stays as Load
    // found it or Print Setup left it.
    if (m_defaultPrinter)
        m_work.settings.SetInt(Setting::DefaultPrinter, 1);
}
