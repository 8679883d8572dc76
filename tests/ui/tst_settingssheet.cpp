// The settings sheet's pages: each page's exchange with the settings as a table (values in
// range, at the ends, refused with their message), the pages' special rules, and that a
// refused or cancelled sheet writes nothing.

#include "SheetFixture.h"

#include "settings/KeyString.h"
#include "ui/CPageColors.h"
#include "ui/CSettingsPages.h"

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

namespace {

// The refusal texts below are compared whole, as the only entry of the fixture's shown messages.
const QString kRange0To32767 = QStringLiteral("Please enter an integer between 0 and 32767.");
const QString kFontRange = QStringLiteral("Please enter an integer between 4 and 36.");
const QString kNotANumber = QStringLiteral("Please enter an integer.");
// The refusal for a "\x" that is not followed by two hexadecimal digits, such as "\xZZ".
const QString kBadNotation = QStringLiteral("\"\\x\" must be followed by two hexadecimal digits.");

} // namespace

// A Qt Test class. Each `_data` slot fills a table whose rows run the slot of the same name once
// each, each with a fresh SheetFixture.
class SettingsSheet : public QObject {
    Q_OBJECT

private slots:
    void pageOrder_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<QStringList>("titles");
        // With a session, the tabs are these nine, then Communication, then the two below, 12 in
        // all. The default template has the same pages without Communication, 11 in all.
        const QStringList before{"General", "International", "Terminal", "Display", "Keyboard",
                                 "Key Map", "Print",   "Color Map",     "Palette"};
        const QStringList after{"Buttons", "File Transfer"};
        QTest::newRow("session") << true << before + QStringList{"Communication"} + after;
        QTest::newRow("default template") << false << before + after;
    }

    void pageOrder()
    {
        QFETCH(bool, session);
        QFETCH(QStringList, titles);
        // The argument says whether the sheet is built for a session; the default SheetFixture,
        // used below, includes the Communication page.
        SheetFixture f(session);
        QCOMPARE(f.Sheet().windowTitle(), QStringLiteral("Brindlark Settings"));
        QStringList shown;
        for (int i = 0; i < f.Sheet().Tabs()->count(); ++i)
            shown << f.Sheet().Tabs()->tabText(i);
        QCOMPARE(shown, titles);
    }

    // Whole-number settings: a control, what is entered, what is stored or the message.
    void integerExchange_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        // Leaving `message` empty means the row is accepted. For a refused row, `stored` is the
        // value the fixture held before anything was entered: 800 for history, 9 for the fonts and
        // 0 for the port.
        auto row = [](const char* name, const char* page, int setting, const char* input, int stored,
                      const QString& message = {}) {
            QTest::newRow(name) << QString::fromLatin1(page) << setting << QString::fromLatin1(input) << stored
                                << message;
        };
        row("history 0", "Terminal", Setting::SaveLines, "0", 0);
        row("history 32767", "Terminal", Setting::SaveLines, "32767", 32767);
        // 32768 is one past the top of the range, so it is refused and 800 is kept.
        row("history 32768", "Terminal", Setting::SaveLines, "32768", 800, kRange0To32767);
        row("history -1", "Terminal", Setting::SaveLines, "-1", 800, kRange0To32767);
        row("history text", "Terminal", Setting::SaveLines, "many", 800, kNotANumber);
        row("font 4", "Display", Setting::FontSize, "4", 4);
        row("font 36", "Display", Setting::FontSize, "36", 36);
        row("font 3", "Display", Setting::FontSize, "3", 9, kFontRange);
        row("font 37", "Display", Setting::FontSize, "37", 9, kFontRange);
        // The 132-column font size uses the same 4 to 36 range and message as the normal font
        // size.
        row("font 132 at 37", "Display", Setting::FontSize132, "37", 9, kFontRange);
        row("print font 64", "Print", Setting::PrintFontSize, "64", 64);
        row("print font 65", "Print", Setting::PrintFontSize, "65", 9,
            QStringLiteral("Please enter an integer between 4 and 64."));
        row("port 65536", "Communication", Setting::Port, "65536", 0,
            QStringLiteral("Please enter an integer between 0 and 65535."));
        row("port 23", "Communication", Setting::Port, "23", 23);
        // For radio rows and lists, `input` is a button index or list position, and `stored` is
        // the value that position maps to. Here button 1 of Columns stores 132.
        row("132 columns", "Terminal", Setting::Columns, "1", 132);
        // The button order need not follow the stored value: button 1 of Interpret stores 0, and
        // button 1 of DarkScreen stores 0 as well.
        row("display controls", "Terminal", Setting::Interpret, "1", 0);
        row("local", "Terminal", Setting::Local, "1", 1);
        row("8-bit controls", "Terminal", Setting::EightBitChars, "1", 1);
        row("terminal id vt100", "Terminal", Setting::TermID, "5", 5);
        row("mouse locator", "Terminal", Setting::MouseSupport, "2", 2);
        row("auto wrap", "Terminal", Setting::AutoWrap, "1", 1);
        row("light screen", "Display", Setting::DarkScreen, "1", 0);
        row("underline cursor", "Display", Setting::CursorType, "1", 1);
        row("steady cursor", "Display", Setting::CursorBlink, "1", 0);
        row("display font lines", "Display", Setting::LineDraw, "0", 0);
        row("status line", "Display", Setting::StatusLine, "1", 1);
        row("application keypad", "Keyboard", Setting::NumericKeypad, "1", 0);
        row("application cursor", "Keyboard", Setting::CursorKeys, "1", 0);
        row("no new line", "Keyboard", Setting::NewLine, "0", 0);
        row("backarrow backspace", "Keyboard", Setting::BackArrow, "1", 0);
        row("num lock switches keypad", "Keyboard", Setting::NumLock, "1", 1);
        row("auto exit", "General", Setting::AutoExit, "1", 1);
        row("no maximize", "General", Setting::Maximize, "0", 0);
        row("debug capture", "General", Setting::CaptureDebug, "1", 1);
        // List positions are not the stored values: position 6 of the primary set stores 15,
        // position 14 stores 17, and position 0 of the secondary set stores 1.
        row("primary ISO 8859-6", "International", Setting::PrimarySet, "6", 15);
        row("secondary DEC supplemental", "International", Setting::SecondarySet, "0", 1);
        row("primary UTF-8", "International", Setting::PrimarySet, "14", 17);
        row("force ASCII", "International", Setting::ForceASCII, "1", 1);
        row("print to port", "Print", Setting::PrintTo, "2", 2);
        row("job timeout 0", "Print", Setting::JobTimeout, "0", 0);
        row("no auto receive", "File Transfer", Setting::AutoRecv, "0", 0);
    }

    void integerExchange()
    {
        QFETCH(QString, page);
        QFETCH(int, setting);
        QFETCH(QString, input);
        QFETCH(int, stored);
        QFETCH(QString, message);
        SheetFixture f;
        QWidget* control = f.Control(page, setting);
        // The control must exist on the page the row names, or the row fails here.
        QVERIFY(control != nullptr);
        SheetFixture::Enter(control, input);
        // Accept() returns whether the sheet took the values. It must succeed exactly for the rows
        // that have no message.
        const bool accepted = f.Accept();
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(f.Shown(), message.isEmpty() ? QStringList{} : QStringList{message});
        // A refused row leaves the setting at its value from before.
        QCOMPARE(f.settings.GetInt(setting), stored);
        // On refusal, the sheet must show the page of the control it refused.
        if (!accepted)
            QCOMPARE(f.Sheet().Tabs()->tabText(f.Sheet().Tabs()->currentIndex()), page);
    }

    // String settings; those in the key-string notation are shown encoded and stored decoded.
    void stringExchange_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("title") << "General" << int(Setting::Title) << "Work" << QByteArray("Work") << QString();
        // "<CR>" decodes to a carriage return, and the four characters \x7f decode to the single
        // byte 0x7f.
        QTest::newRow("answerback") << "Terminal" << int(Setting::AnswerBack) << "id<CR>\\x7f" << QByteArray("id\r\x7f")
                                    << QString();
        // "ZZ" is not hexadecimal, so the entry is refused and the answerback stays empty.
        QTest::newRow("answerback bad escape") << "Terminal" << int(Setting::AnswerBack) << "\\xZZ" << QByteArray()
                                               << kBadNotation;
        QTest::newRow("zmodem init") << "File Transfer" << int(Setting::ZModemInit) << "rz -e<CR>"
                                     << QByteArray("rz -e\r") << QString();
        QTest::newRow("receive folder") << "File Transfer" << int(Setting::RecvDir) << "/tmp/in"
                                        << QByteArray("/tmp/in") << QString();
        QTest::newRow("font name") << "Display" << int(Setting::FontName) << "Monospace" << QByteArray("Monospace")
                                   << QString();
        // The host name lives on the Communication page, which the default fixture has.
        QTest::newRow("host") << "Communication" << int(Setting::HostName) << "example.org"
                              << QByteArray("example.org") << QString();
    }

    void stringExchange()
    {
        QFETCH(QString, page);
        QFETCH(int, setting);
        QFETCH(QString, input);
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        SheetFixture f;
        SheetFixture::Enter(f.Control(page, setting), input);
        QCOMPARE(f.Accept(), message.isEmpty());
        QCOMPARE(f.Shown(), message.isEmpty() ? QStringList{} : QStringList{message});
        // The setting holds the decoded bytes, or its previous value when the entry was refused.
        QCOMPARE(QByteArray::fromStdString(f.settings.GetString(setting)), stored);
    }

    // What a loaded setting shows: its list position, radio button or encoded text.
    void loading_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // This is the reverse of the integer table: a stored 15 shows at list position 6, 132
        // columns shows as button 1, and a stored DarkScreen of 0 shows as button 1.
        QTest::newRow("ISO 8859-6 at position 6") << "International" << int(Setting::PrimarySet) << 15 << "6";
        QTest::newRow("132 columns") << "Terminal" << int(Setting::Columns) << 132 << "1";
        QTest::newRow("history") << "Terminal" << int(Setting::SaveLines) << 123 << "123";
        QTest::newRow("terminal id") << "Terminal" << int(Setting::TermID) << 3 << "3";
        QTest::newRow("light screen") << "Display" << int(Setting::DarkScreen) << 0 << "1";
    }

    void loading()
    {
        QFETCH(QString, page);
        QFETCH(int, setting);
        QFETCH(int, value);
        QFETCH(QString, shown);
        SheetFixture f;
        // The value is set before the sheet is first reached through Control, so that the page
        // shows it.
        f.settings.SetInt(setting, value);
        QWidget* control = f.Control(page, setting);
        QString text;
        // What "shown" means depends on the control: the list's current index, the line edit's
        // text, or the index of the checked radio button.
        if (auto* list = qobject_cast<QComboBox*>(control))
            text = QString::number(list->currentIndex());
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            text = edit->text();
        else {
            // Radio buttons are counted in findChildren order, as the integer table's inputs count
            // them.
            const QList<QRadioButton*> buttons = control->findChildren<QRadioButton*>();
            for (int i = 0; i < buttons.size(); ++i)
                if (buttons[i]->isChecked())
                    text = QString::number(i);
        }
        QCOMPARE(text, shown);
    }

    void pageArrangement_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("position");   // shown
        QTest::addColumn<int>("choose");     // then chosen; -1: none
        QTest::addColumn<int>("storedPages");
        QTest::addColumn<int>("storedLines");
        QTest::addColumn<QString>("message");
        // Every arrangement holds 144 lines in all: position 2 gives 6 - 2 = 4 pages of 144 / 4 =
        // 36, and position 5 gives 1 page of 144.
        QTest::newRow("4 pages of 36") << 6 << 0 << 2 << 4 << 36 << QString();
        QTest::newRow("1 page of 144") << 6 << 0 << 5 << 1 << 144 << QString();
        // 3 pages of 48 are already position 3, so with nothing chosen they are kept.
        QTest::newRow("kept") << 3 << 3 << -1 << 3 << 48 << QString();
        // 9 pages is 6 - p for no position p, so the list shows no choice and OK is refused.
        // Choosing position 0 mends it to 6 pages of 24.
        QTest::newRow("9 pages refused") << 9 << -1 << -1 << 9 << 24
                                         << QStringLiteral("Please select a page arrangement.");
        QTest::newRow("9 pages mended") << 9 << -1 << 0 << 6 << 24 << QString();
    }

    // Position p stores 6 - p pages and its lines, with the columns chosen beside it.
    void pageArrangement()
    {
        QFETCH(int, pages);
        QFETCH(int, position);
        QFETCH(int, choose);
        QFETCH(int, storedPages);
        QFETCH(int, storedLines);
        QFETCH(QString, message);
        SheetFixture f;
        f.settings.SetInt(Setting::Pages, pages);
        // 48 lines go with 3 pages so that 3 × 48 = 144 matches position 3. 24 lines go with 6
        // pages for position 0, while 9 × 24 matches no position.
        f.settings.SetInt(Setting::Lines, pages == 3 ? 48 : 24);
        auto* terminal = f.Sheet().FindPage<CPageTerminal>();
        QCOMPARE(terminal->Arrangement()->currentIndex(), position);
        if (choose >= 0)
            terminal->Arrangement()->setCurrentIndex(choose);
        // 132 columns are entered on every row. A refused sheet keeps the 80 that the fixture
        // held.
        SheetFixture::Enter(terminal->Control(Setting::Columns), QStringLiteral("1"));
        QCOMPARE(f.Accept(), message.isEmpty());
        QCOMPARE(f.Shown(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(f.settings.GetInt(Setting::Pages), storedPages);
        QCOMPARE(f.settings.GetInt(Setting::Lines), storedLines);
        QCOMPARE(f.settings.GetInt(Setting::Columns), message.isEmpty() ? 132 : 80);
    }

    // "Hide" shows asterisks but stores the text typed.
    void hiddenAnswerBack()
    {
        SheetFixture f;
        f.settings.SetInt(Setting::HideABM, 1);
        auto* edit = qobject_cast<QLineEdit*>(f.Control("Terminal", Setting::AnswerBack));
        // With HideABM at 1, the answerback field echoes as a password.
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        edit->setText(QStringLiteral("secret"));
        QVERIFY(f.Accept());
        // The stored text is what was typed, not the asterisks.
        QCOMPARE(f.settings.GetString(Setting::AnswerBack), std::string("secret"));
        // Clearing Hide switches the echo back at once, before any accept.
        SheetFixture::Enter(f.Control("Terminal", Setting::HideABM), QStringLiteral("0"));
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    }

    void nationalSet_data()
    {
        QTest::addColumn<int>("nrc");
        QTest::addColumn<bool>("use");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("stored");
        // With NRC 0 the box starts unchecked; checking it and choosing position 3 stores 3. In
        // these rows the list position equals the stored value.
        QTest::newRow("chosen") << 0 << true << 3 << 3;
        // Clearing the box stores 0 even though the list stays at position 5.
        QTest::newRow("cleared") << 5 << false << 5 << 0;
        QTest::newRow("kept") << 5 << true << 5 << 5;
    }

    // "Using NRC" enables the national list; cleared, the set that replaces nothing is stored.
    void nationalSet()
    {
        QFETCH(int, nrc);
        QFETCH(bool, use);
        QFETCH(int, position);
        QFETCH(int, stored);
        SheetFixture f;
        f.settings.SetInt(Setting::NRC, nrc);
        auto* intl = f.Sheet().FindPage<CPageIntl>();
        // The box starts checked exactly when the loaded NRC is not 0.
        QCOMPARE(intl->UseNrc()->isChecked(), nrc != 0);
        intl->UseNrc()->setChecked(use);
        // The national list is enabled only while the box is checked.
        QCOMPARE(intl->NationalList()->isEnabled(), use);
        intl->NationalList()->setCurrentIndex(position);
        QVERIFY(f.Accept());
        QCOMPARE(f.settings.GetInt(Setting::NRC), stored);
    }

    // Nothing is stored while a page refuses, nor after Cancel.
    void nothingWrittenUnlessAccepted_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("refused") << false;
        QTest::newRow("cancelled") << true;
    }

    void nothingWrittenUnlessAccepted()
    {
        QFETCH(bool, cancel);
        SheetFixture f;
        CSettings before;
        // A snapshot to compare against, since every edit below must stay out of f.settings.
        before.CopyFrom(f.settings);
        SheetFixture::Enter(f.Control("General", Setting::Title), QStringLiteral("Changed"));
        SheetFixture::Enter(f.Control("Display", Setting::FontSize), QStringLiteral("20"));
        SheetFixture::Enter(f.Control("Keyboard", Setting::NewLine), QStringLiteral("0"));
        // A button's caption is set through Set, and a palette field is changed, so pages with
        // their own working state are covered too.
        f.Sheet().FindPage<CPageButtons>()->Caption()->setText(QStringLiteral("b1"));
        f.Sheet().FindPage<CPageButtons>()->SetButton()->click();
        f.Sheet().FindPage<CPagePalette>()->Field(0)->setText(QStringLiteral("12"));
        // "x" is refused as not a number, so Accept() fails. "5" would be accepted, which makes
        // Cancel alone responsible for keeping the edits out.
        SheetFixture::Enter(f.Control("Terminal", Setting::SaveLines), cancel ? QStringLiteral("5") : QStringLiteral("x"));
        if (cancel)
            f.Sheet().reject();
        else
            QVERIFY(!f.Accept());
        QVERIFY(SheetFixture::Same(f.settings, before));
    }

    // "Login Script ..." is enabled while "Use login script" is checked and edits the user,
    // password and script, kept when the sheet is accepted.
    void loginScript()
    {
        SheetFixture f;
        auto* general = f.Sheet().FindPage<CPageGeneral>();
        // The fixture's login script setting starts off, so the button starts disabled.
        QVERIFY(!general->LoginScriptButton()->isEnabled());
        SheetFixture::Enter(general->Control(Setting::LoginScript), QStringLiteral("1"));
        QVERIFY(general->LoginScriptButton()->isEnabled());
        // The dialog is built directly with a user, no password and a script, so its fields can be
        // checked before it runs.
        CLoginScriptDialog dialog(QStringLiteral("old"), QString(), QStringLiteral("script"));
        QCOMPARE(dialog.UserId()->text(), QStringLiteral("old"));
        QCOMPARE(dialog.Password()->echoMode(), QLineEdit::Password);
        // The answer runs once the dialog's exec loop turns inside RunLoginScriptDialog.
        QTimer::singleShot(0, [&] {
            dialog.UserId()->setText(QStringLiteral("alice"));
            dialog.Password()->setText(QStringLiteral("pw"));
            dialog.SetScript(QStringLiteral("term.Send(\"x\");"));
            dialog.accept();
        });
        general->RunLoginScriptDialog(dialog);
        // The dialog's user, password and script reach the settings only when the sheet itself is
        // accepted.
        QVERIFY(f.Accept());
        QCOMPARE(f.settings.GetInt(Setting::LoginScript), 1);
        QCOMPARE(f.settings.GetString(Setting::UserID), std::string("alice"));
        QCOMPARE(f.settings.GetString(Setting::Password), std::string("pw"));
        QCOMPARE(f.settings.GetString(Setting::Script), std::string("term.Send(\"x\");"));
    }

    // "Use Template:" loads every setting and the key map of the template into the working
    // copies and refreshes every page; a template that does not read leaves them.
    void useTemplate()
    {
        SheetFixture f;
        CSettings saved;
        saved.SetInt(Setting::FontSize, 30);
        saved.SetString(Setting::Title, "From template");
        CKeyMap savedMap;
        savedMap.LoadPreset(CKeyMap::PRESET_LINUX);
        // Save returns whether the template was written; it goes into the fixture's template
        // folder.
        QVERIFY(f.templates.Save("t1", saved, savedMap));
        // A .ZRN file in the same folder is listed as "broken", but its contents do not read as a
        // session.
        QFile broken(f.folder.filePath(QStringLiteral("broken.ZRN")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a session");
        broken.close();
        auto* general = f.Sheet().FindPage<CPageGeneral>();
        QComboBox* list = general->TemplateList();
        const int brokenIndex = list->findText(QStringLiteral("broken"));
        // Emitting activated with the index of "broken" has the same effect as choosing it. It
        // must show the load message once and leave the font field at the fixture's 9.
        emit list->activated(brokenIndex);
        QCOMPARE(f.Shown(), QStringList{QStringLiteral("Cannot load settings from template.")});
        QCOMPARE(qobject_cast<QLineEdit*>(f.Control("Display", Setting::FontSize))->text(), QStringLiteral("9"));
        // The good template then replaces the shown values on every page, here the font on Display
        // and the title on General.
        emit list->activated(list->findText(QStringLiteral("t1")));
        QCOMPARE(qobject_cast<QLineEdit*>(f.Control("Display", Setting::FontSize))->text(), QStringLiteral("30"));
        QCOMPARE(qobject_cast<QLineEdit*>(f.Control("General", Setting::Title))->text(), QStringLiteral("From template"));
        QVERIFY(f.Accept());
        QCOMPARE(f.settings.GetInt(Setting::FontSize), 30);
        // The template's key map takes the place of the working key map when the sheet is
        // accepted.
        QVERIFY(f.keyMap == savedMap);
    }

    void buttons()
    {
        SheetFixture f;
        f.settings.SetArrayString(Setting::ButtonCaption, 1, "ls");
        auto* page = f.Sheet().FindPage<CPageButtons>();
        // Items are numbered from 1 with two digits, so index 1 is "#02" and carries the caption
        // "ls" set above.
        QCOMPARE(page->Buttons()->item(0)->text(), QStringLiteral("Button #01: "));
        QCOMPARE(page->Buttons()->item(1)->text(), QStringLiteral("Button #02: ls"));
        // Row 31 is "Button #32". Set writes the caption, action and string into that row.
        page->Buttons()->setCurrentRow(31);
        page->Caption()->setText(QStringLiteral("Clear"));
        page->Action()->setCurrentIndex(1);
        page->String()->setText(QStringLiteral("term.Send(\"<ESC>[2J\");"));
        page->SetButton()->click();
        QCOMPARE(page->Buttons()->item(31)->text(), QStringLiteral("Button #32: Clear"));
        QVERIFY(f.Accept());
        QCOMPARE(f.settings.GetArrayString(Setting::ButtonCaption, 31), std::string("Clear"));
        QCOMPARE(f.settings.GetArrayInt(Setting::ButtonAction, 31), 1);
        QCOMPARE(f.settings.GetArrayString(Setting::ButtonString, 31), std::string("term.Send(\"<ESC>[2J\");"));
        // The caption of the untouched button 1 is kept.
        QCOMPARE(f.settings.GetArrayString(Setting::ButtonCaption, 1), std::string("ls"));
    }

    // An entry of the colour map: mapped, with foreground, background and display attribute.
    void colorMap()
    {
        SheetFixture f;
        auto* page = f.Sheet().FindPage<CPageColorMap>();
        // All 16 combinations are listed at first; unchecking attribute 1 leaves 8, half of them.
        QCOMPARE(page->Entries()->count(), 16);
        page->Attribute(1)->setChecked(false);   // no underline: the combinations without it
        QCOMPARE(page->Entries()->count(), 8);
        // The entry index is the attribute bits combined, so 1 | 8 gives 9, the byte index read
        // from the settings below.
        page->SelectEntry(1 | 8);                // bold and inverse
        QCOMPARE(page->Entries()->currentItem()->text(), QStringLiteral("Bold + Inverse"));
        // The colour grids stay disabled until the entry is marked as mapped.
        QVERIFY(!page->Foreground()->isEnabled());
        page->MappedBox()->setChecked(true);
        // Clicking the centres of cells 2 and 4 selects those colours, which are stored as 2 and
        // 4.
        QTest::mouseClick(page->Foreground(), Qt::LeftButton, {}, page->Foreground()->CellCentre(2));
        QTest::mouseClick(page->Background(), Qt::LeftButton, {}, page->Background()->CellCentre(4));
        page->DisplayAttribute()->setChecked(true);
        QVERIFY(f.Accept());
        QCOMPARE(int(f.settings.GetBytes(Setting::Mapped)[9]), 1);
        QCOMPARE(int(f.settings.GetBytes(Setting::ForeColor)[9]), 2);
        QCOMPARE(int(f.settings.GetBytes(Setting::BackColor)[9]), 4);
        QCOMPARE(int(f.settings.GetBytes(Setting::DisplayAttr)[9]), 1);
        // Entry 1, which was not touched, stays unmapped.
        QCOMPARE(int(f.settings.GetBytes(Setting::Mapped)[1]), 0);
    }

    void paletteEntry_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("rgb");
        QTest::addColumn<QString>("message");
        // Components range from 0 to 255. 256 and -1 lie one past each end and are refused with
        // the same message.
        QTest::newRow("white background") << 0 << QStringList{"255", "255", "255"} << QString();
        QTest::newRow("ends") << 7 << QStringList{"0", "255", "0"} << QString();
        QTest::newRow("red 256") << 7 << QStringList{"256", "0", "0"}
                                 << QStringLiteral("Please enter an integer between 0 and 255.");
        QTest::newRow("blue -1") << 3 << QStringList{"0", "0", "-1"}
                                 << QStringLiteral("Please enter an integer between 0 and 255.");
    }

    // A palette entry edited in its fields; the strip shows the colours the view draws.
    void paletteEntry()
    {
        QFETCH(int, index);
        QFETCH(QStringList, rgb);
        QFETCH(QString, message);
        SheetFixture f;
        auto* page = f.Sheet().FindPage<CPagePalette>();
        // Before any edit, entry 9 shows (255, 0, 0).
        QCOMPARE(page->Colours()->Colour(9), QColor(255, 0, 0));
        // Clicking the centre of a cell in the strip selects that palette entry for the fields.
        QTest::mouseClick(page->Colours(), Qt::LeftButton, {}, page->Colours()->CellCentre(index));
        for (int c = 0; c < 3; ++c) {
            page->Field(c)->setText(rgb[c]);
            // setText does not emit textEdited, so it is emitted so that the page takes each
            // field's new value.
            emit page->Field(c)->textEdited(rgb[c]);
        }
        QCOMPARE(f.Accept(), message.isEmpty());
        QCOMPARE(f.Shown(), message.isEmpty() ? QStringList{} : QStringList{message});
        // The palette holds 4 bytes per entry. For entry 7, bytes 28 to 30 are compared; the
        // fourth byte is not checked.
        const uint8_t* entry = f.settings.GetBytes(Setting::Palette) + 4 * index;
        // A refused entry must leave the descriptor's default bytes in place.
        const uint8_t* defaults = CSettings::Descriptor(Setting::Palette).defaultBytes + 4 * index;
        for (int c = 0; c < 3; ++c)
            QCOMPARE(int(entry[c]), message.isEmpty() ? rgb[c].toInt() : int(defaults[c]));
        if (message.isEmpty())
            QCOMPARE(page->Colours()->Colour(index), QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()));
    }

    // The sliders move the fields; "Default" brings back the built-in colours.
    void paletteSlidersAndDefault()
    {
        SheetFixture f;
        auto* page = f.Sheet().FindPage<CPagePalette>();
        page->SelectColour(4);
        // Slider 2 drives the third component, so entry 4 goes from (128, 128, 0) to (128, 128,
        // 200), and field 2 follows with "200".
        page->Slider(2)->setValue(200);
        QCOMPARE(page->Field(2)->text(), QStringLiteral("200"));
        QCOMPARE(page->Colours()->Colour(4), QColor(128, 128, 200));
        // Default restores the built-in (128, 128, 0) in both the strip and the field.
        page->DefaultButton()->click();
        QCOMPARE(page->Colours()->Colour(4), QColor(128, 128, 0));
        QCOMPARE(page->Field(2)->text(), QStringLiteral("0"));
        QVERIFY(f.Accept());
        // Byte 18 is 4 × 4 + 2, the third component of entry 4, back at 0.
        QCOMPARE(int(f.settings.GetBytes(Setting::Palette)[18]), 0);
    }

    // "Use Default" names the default printer and stores it; the print state is only offered
    // when the session gives one.
    void printPage()
    {
        SheetFixture f;
        // With DefaultPrinter at 0, the page shows the stored name "laser".
        f.settings.SetInt(Setting::DefaultPrinter, 0);
        f.settings.SetString(Setting::PrinterName, "laser");
        auto* page = f.Sheet().FindPage<CPagePrint>();
        QCOMPARE(page->PrinterName()->text(), QStringLiteral("laser"));
        // The fixture gives no print state, so the group holding its buttons is disabled.
        QVERIFY(!page->PrintState()->buttons().first()->parentWidget()->isEnabled());
        // Use Default replaces the shown name and, once accepted, stores DefaultPrinter as 1.
        page->UseDefaultButton()->click();
        QCOMPARE(page->PrinterName()->text(), QStringLiteral("Default Printer"));
        QVERIFY(f.Accept());
        QCOMPARE(f.settings.GetInt(Setting::DefaultPrinter), 1);
    }
};

// QTEST_MAIN creates the application and runs every private slot of SettingsSheet.
QTEST_MAIN(SettingsSheet)
#include "tst_settingssheet.moc"
