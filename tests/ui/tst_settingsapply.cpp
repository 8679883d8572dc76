// The settings sheet's OK reaching the session: what the sheet changes shows at once in
// every view of the session (font, geometry, colour, a key mapping that then sends its
// string), the Settings... command with and without a session, and the default template
// that the next New Connection starts from.

#include "AppFixture.h"
#include "UiSession.h"

#include "settings/CTemplateStore.h"
#include "settings/KeyLayout.h"
#include "session/CMacroRecorder.h"
#include "ui/CMacroSaveDialog.h"
#include "ui/CNewConnectionDialog.h"
#include "ui/CPageColors.h"
#include "ui/CSettingsPages.h"
#include "ui/CPageKeymap.h"
#include "ui/CSettingsSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QToolButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using EditSheet = std::function<void(CSettingsSheet&)>;

// Searches the field pages in the sheet's page order and returns the first QLineEdit that shows
// the setting. It returns nullptr when no field page has a line edit for it, so callers that
// dereference the result rely on the setting being a text field.
QLineEdit* Edit(CSettingsSheet& sheet, int setting)
{
    for (CSettingsPage* page : sheet.Pages())
        if (auto* fields = qobject_cast<CFieldPage*>(page))
            if (auto* edit = qobject_cast<QLineEdit*>(fields->Control(setting)))
                return edit;
    return nullptr;
}

// Checks the radio button at `index` inside the row showing the setting, on every field page that
// has such a row. Buttons are counted in findChildren order. If no page shows the setting, nothing
// changes.
void ChooseRadio(CSettingsSheet& sheet, int setting, int index)
{
    for (CSettingsPage* page : sheet.Pages())
        if (auto* fields = qobject_cast<CFieldPage*>(page))
            if (QWidget* row = fields->Control(setting))
                row->findChildren<QRadioButton*>().at(index)->setChecked(true);
}

// Maps F5 to send "hello" and CR.
void MapF5(CSettingsSheet& sheet)
{
    // The sheet must contain the key map page; FindPage's result is used without a check.
    auto* keymap = sheet.FindPage<CPageKeymap>();
    // Counting four keys up from F1 gives F5, which matches the Qt::Key_F5 that viewFollows sends.
    keymap->SelectKey(VK_F1 + 4);
    keymap->ActionKind()->setCurrentIndex(CPageKeymap::SEND_STRING);
    // "<CR>" is the key-string notation that the tests below expect to arrive as "\r".
    keymap->ActionText()->setText(QStringLiteral("hello<CR>"));
    // QLineEdit::setText does not emit textEdited, which is only sent for user edits. It is
    // emitted by hand so the page takes the new action text as if it had been typed.
    emit keymap->ActionText()->textEdited(keymap->ActionText()->text());
}

// Runs `answer` on the next modal dialog that opens.
void OnNextModal(const std::function<void(QWidget*)>& answer)
{
    // The zero-delay timer runs only once the event loop turns, which happens inside the modal
    // dialog's exec() that the caller starts right after. QTRY_VERIFY then waits until the dialog
    // is the active modal widget. A failing check in here leaves only this lambda, so callers set
    // a flag inside it and check the flag afterwards.
    QTimer::singleShot(0, [answer] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        answer(QApplication::activeModalWidget());
    });
}

// Every setting away from its default with a value the sheet's controls can show: integers
// moved by one (a check box between 0 and 1), texts, blocks and arrays filled; then a
// geometry of the page arrangement list and a session that opens quietly on a stub.
void ChangeEverySetting(CSettings& settings)
{
    // Walks every setting by its descriptor, so each setting gets a value whatever its type.
    for (int n = 0; n < Setting::Count; ++n) {
        const SettingDescriptor& d = CSettings::Descriptor(n);
        switch (d.type) {
        case SettingType::Int:
            // A default of 0 becomes 1, and any other default becomes one less: a default of 9
            // gives 8, and a default of 1 gives 0.
            settings.SetInt(n, d.defaultInt == 0 ? 1 : d.defaultInt - 1);
            break;
        case SettingType::Str:
            // Each string names its own setting, for example "value 7" for setting 7, so no two
            // string settings hold the same text.
            settings.SetString(n, "value " + std::to_string(n));
            break;
        case SettingType::Bytes:
            // Byte i of setting n gets n + i truncated to 8 bits, so values past 255 wrap around.
            for (int i = 0; i < d.size; ++i)
                settings.MutableBytes(n)[i] = static_cast<uint8_t>(n + i);
            break;
        case SettingType::Array:
            for (int i = 0; i < d.size; ++i) {
                // The descriptor's flags decide whether the array holds strings or integers.
                if ((d.flags & ARRAY_KIND_MASK) == ARRAY_OF_STRINGS)
                    settings.SetArrayString(n, i, "element " + std::to_string(i));
                else
                    settings.SetArrayInt(n, i, i % 3);
            }
            break;
        }
    }
    // These six values overwrite whatever the loop gave them, because the geometry and the way the
    // session opens must take these specific values.
    settings.SetInt(Setting::Columns, 132);
    settings.SetInt(Setting::Pages, 5);
    settings.SetInt(Setting::Lines, 25);
    settings.SetInt(Setting::HostType, kStubHostType);
    settings.SetInt(Setting::LoginScript, 0);
    settings.SetInt(Setting::AutoExit, 0);
}

// The static_cast assumes that the document was opened with the stub host type, as the sessions
// written by these tests are.
StubTransport& Stub(CVT420Doc& doc)
{
    return *static_cast<StubTransport*>(doc.Transport());
}

// Grabs the view's viewport and reads the pixel at the centre of the cell CellRect(10, 40) gives.
// viewFollows compares that pixel with palette colour 0, taking it as a point that shows only
// background.
QRgb BlankPixel(const UiSession& s, const CVT420View& view)
{
    const QRect cell = s.CellRect(10, 40);
    return view.viewport()->grab().toImage().pixel(cell.center());
}

} // namespace

// This is a Qt Test class. Each private slot is a test, and a slot ending in _data supplies the
// rows for the slot of the same name.
class SettingsApply : public QObject {
    Q_OBJECT

private slots:
    // Each row's number selects both an entry of `edits` and a case of the switch in viewFollows,
    // so a new row needs both.
    void viewFollows_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("font size") << 0;
        QTest::newRow("132 columns") << 1;
        QTest::newRow("palette background") << 2;
        QTest::newRow("key mapping") << 3;
    }

    // The sheet over copies and OK as the Settings... command runs them; both views of the
    // session follow.
    void viewFollows()
    {
        QFETCH(int, change);
        UiSession s;
        // A second view on the same document and prompt, sized like the first, shows that the
        // change reaches views other than the one UiSession made.
        CVT420View second(s.doc, s.prompt);
        second.resize(s.view->size());
        const QSize cellBefore = s.view->CellSize();
        CSettings edited;
        // The sheet edits this copy and `keyMap`. The document changes only at ApplySettingsFrom,
        // after the sheet has been accepted.
        s.doc.CopySettingsTo(edited);
        CKeyMap keyMap = s.doc.KeyMap();
        QTemporaryDir folder;
        const CTemplateStore templates(folder.path().toStdString());
        SettingsWork work{edited, keyMap, true, s.prompt, templates, std::nullopt};
        CSettingsSheet sheet(work);
        const EditSheet edits[] = {
            [](CSettingsSheet& sh) { Edit(sh, Setting::FontSize)->setText(QStringLiteral("20")); },
            [](CSettingsSheet& sh) {
                ChooseRadio(sh, Setting::Columns, 1);
                // With FontUse80 cleared, the FontSize132 value of 6 is the size that case 1
                // expects to make the cells shorter.
                sh.FindPage<CPageDisplay>()->Control(Setting::FontUse80)->setProperty("checked", false);
                Edit(sh, Setting::FontSize132)->setText(QStringLiteral("6"));
            },
            [](CSettingsSheet& sh) {
                auto* palette = sh.FindPage<CPagePalette>();
                // Case 2 expects entry 0 to read (255, 0, 0) afterwards, so slider 0 drives the
                // red component of an entry whose green and blue are 0.
                palette->SelectColour(0);
                palette->Slider(0)->setValue(255);
            },
            MapF5,
        };
        // Only the edit for this row runs. accept() then has each page write its controls into
        // `edited` and `keyMap`.
        edits[change](sheet);
        sheet.accept();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        // Only here does the session see the edited copies; every view of the document is checked
        // after this single call.
        s.doc.ApplySettingsFrom(edited, keyMap);
        // The apply must not have put up any message.
        QVERIFY(s.prompt.Shown().empty());
        for (CVT420View* view : {s.view.get(), &second}) {
            switch (change) {
            case 0:
                // 20 is larger than the size the session had, so the cell grows taller.
                QVERIFY(view->CellSize().height() > cellBefore.height());
                break;
            case 1:   // the 132-column font
                QCOMPARE(s.doc.Settings().GetInt(Setting::Columns), 132);
                // Switching to 132 columns uses the 6-point font, which is smaller than before, so
                // the cell shrinks.
                QVERIFY(view->CellSize().height() < cellBefore.height());
                break;
            case 2: {
                const QColor shown = sheet.FindPage<CPagePalette>()->Colours()->Colour(0);
                QCOMPARE(shown, QColor(255, 0, 0));
                // The blank cell of each view must be drawn in the new background colour.
                QCOMPARE(QColor(BlankPixel(s, *view)), shown);
                break;
            }
            case 3: {
                // F5 is sent to each view in turn. With the mapping, each press must send "hello"
                // with the <CR> turned into "\r".
                QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
                QApplication::sendEvent(view, &f5);
                QCOMPARE(QByteArray::fromStdString(s.sent.Take()), QByteArray("hello\r"));
                break;
            }
            }
        }
        // Applying the sheet's changes marks the session as modified.
        QVERIFY(s.doc.IsModified());
    }

    // Settings... with a session: its settings and key map change through the sheet.
    void settingsCommand()
    {
        AppFixture f;
        // Opens a session from a file that the fixture writes, so that Settings... has an active
        // session to work on.
        f.app->OpenSessionFile(f.WriteSession(QStringLiteral("s.ZRN")), {});
        CChildFrame* session = f.Frame().ActiveSession();
        QVERIFY(session != nullptr);
        bool answered = false;
        // The answer must be armed before trigger(), because trigger() opens the sheet modally and
        // does not return until the sheet closes.
        OnNextModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CSettingsSheet*>(modal);
            QVERIFY(sheet != nullptr);
            answered = true;
            // The CPageTrans page is present here, with a session, and absent in defaultTemplate,
            // which has none.
            QVERIFY(sheet->FindPage<CPageTrans>() != nullptr);
            Edit(*sheet, Setting::FontSize)->setText(QStringLiteral("14"));
            MapF5(*sheet);
            sheet->accept();
        });
        f.Frame().UpdateCommandUi();
        f.Frame().Action(Command::Settings)->trigger();
        // Shows that the answering lambda ran at all, since a failed check inside it would not
        // stop this test.
        QVERIFY(answered);
        CVT420Doc& doc = session->Document();
        QCOMPARE(doc.Settings().GetInt(Setting::FontSize), 14);
        // With modifier 0, the plain F5 now sends "hello\r".
        QCOMPARE(doc.KeyMap().Lookup(VK_F1 + 4, 0), (KeyAction{KEYACT_SEND, "hello\r"}));
        QVERIFY(doc.IsModified());
    }

    void defaultTemplate_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    // Settings... without a session edits the "default" template, which the next New
    // Connection starts from; Cancel writes nothing.
    void defaultTemplate()
    {
        QFETCH(bool, accept);
        AppFixture f;
        OnNextModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CSettingsSheet*>(modal);
            QVERIFY(sheet != nullptr);
            // Without a session, the sheet has no CPageTrans page.
            QVERIFY(sheet->FindPage<CPageTrans>() == nullptr);
            Edit(*sheet, Setting::FontSize)->setText(QStringLiteral("22"));
            MapF5(*sheet);
            accept ? sheet->accept() : sheet->reject();
        });
        f.Frame().UpdateCommandUi();
        f.Frame().Action(Command::Settings)->trigger();
        // The default template is written as default.ZRN in the fixture's folder, and only when
        // the sheet is accepted.
        const QString file = f.folder.filePath(QStringLiteral("default.ZRN"));
        QCOMPARE(QFile::exists(file), accept);

        // A New Connection of type Local is chosen next, so that a session opens from whatever the
        // default template now holds.
        OnNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<CNewConnectionDialog*>(modal);
            QVERIFY(dialog != nullptr);
            dialog->Type()->setCurrentIndex(dialog->Type()->findText(QStringLiteral("Local")));
            dialog->accept();
        });
        f.Frame().Action(Command::New)->trigger();
        QVERIFY(f.Frame().ActiveSession() != nullptr);
        CVT420Doc& doc = f.Frame().ActiveSession()->Document();
        // After OK, the new session starts from the template's values. After Cancel, it keeps the
        // values the test expects without a template.
        QCOMPARE(doc.Settings().GetInt(Setting::FontSize), accept ? 22 : 9);
        QCOMPARE(int(doc.KeyMap().Lookup(VK_F1 + 4, 0).action), accept ? int(KEYACT_SEND) : 5);
    }

    // "Settings..." in the New Connection dialog edits the new session's settings.
    void newConnectionSettings()
    {
        AppFixture f;
        bool edited = false;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CNewConnectionDialog*>(modal);
            QVERIFY(dialog != nullptr);
            dialog->Type()->setCurrentIndex(dialog->Type()->findText(QStringLiteral("Local")));
            // This answer is armed before the Settings button is clicked, because the click opens
            // the sheet modally inside the New Connection dialog. The timer fires in the sheet's
            // own exec loop.
            OnNextModal([&](QWidget* inner) {
                auto* sheet = qobject_cast<CSettingsSheet*>(inner);
                QVERIFY(sheet != nullptr);
                edited = true;
                Edit(*sheet, Setting::FontSize)->setText(QStringLiteral("17"));
                sheet->accept();
            });
            QVERIFY(dialog->SettingsButton()->isEnabled());
            dialog->SettingsButton()->click();
            // The dialog is accepted only after the sheet has closed with the size 17 in it.
            dialog->accept();
        });
        f.Frame().Action(Command::New)->trigger();
        QVERIFY(edited);
        QCOMPARE(f.Frame().ActiveSession()->Document().Settings().GetInt(Setting::FontSize), 17);
    }

    // "Save As Template" writes every setting and the key map of the session; "Use
    // Template:" on the sheet brings every one back.
    void templateRoundTrip()
    {
        AppFixture f;
        // Passing ChangeEverySetting makes every setting of the session differ from its default,
        // so the round trip cannot pass by matching defaults.
        f.app->OpenSessionFile(f.WriteSession(QStringLiteral("s.ZRN"), ChangeEverySetting), {});
        CVT420Doc& doc = f.Frame().ActiveSession()->Document();
        CSettings saved;
        // `saved` is the reference the template's settings are compared with at the end.
        doc.CopySettingsTo(saved);
        // Loads a preset into the session's key map; the template must carry that map as well.
        doc.KeyMap().LoadPreset(CKeyMap::PRESET_AT386);
        // Answers the name prompt of Save As Template with "every".
        OnNextModal([](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            QVERIFY(input != nullptr);
            input->setTextValue(QStringLiteral("every"));
            input->accept();
        });
        f.Frame().UpdateCommandUi();
        f.Frame().Action(Command::SaveAsTemplate)->trigger();
        QVERIFY(f.prompt.Shown().empty());

        CSettings settings;
        CKeyMap keyMap;
        // The sheet below must list "every", so it reads the same template folder that Save As
        // Template wrote to.
        const CTemplateStore templates = CTemplateStore::ForUser();
        SettingsWork work{settings, keyMap, true, f.prompt, templates, std::nullopt};
        CSettingsSheet sheet(work);
        QComboBox* list = sheet.FindPage<CPageGeneral>()->TemplateList();
        // Emitting activated with the index of "every" has the same effect as choosing the
        // template in the list.
        emit list->activated(list->findText(QStringLiteral("every")));
        sheet.accept();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        CSettings check;
        check.CopyFrom(saved);
        // ApplyFrom is expected to report no change here, which holds only when every setting the
        // template loaded equals `saved`.
        QVERIFY(!check.ApplyFrom(settings));
        QVERIFY(keyMap == doc.KeyMap());
    }

    void macro_data()
    {
        QTest::addColumn<bool>("toButton");
        QTest::addColumn<bool>("toKey");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("button") << true << false << false;
        QTest::newRow("key") << false << true << false;
        QTest::newRow("script file") << false << false << true;
        QTest::newRow("all three") << true << true << true;
    }

    // Record Macro from the menu: typed keys become a script that is saved where the dialog
    // says, and each place replays what was typed.
    void macro()
    {
        QFETCH(bool, toButton);
        QFETCH(bool, toKey);
        QFETCH(bool, toFile);
        AppFixture f;
        f.app->OpenSessionFile(f.WriteSession(QStringLiteral("s.ZRN")), {});
        CChildFrame* session = f.Frame().ActiveSession();
        CVT420Doc& doc = session->Document();
        // Waits for the stub to be connected, so that the typed keys are written to it.
        QTRY_COMPARE(doc.ConnectionState(), TransportState::Connected);
        QAction* record = f.Frame().Action(Command::RecordMacro);
        f.Frame().UpdateCommandUi();
        // Before recording, the command must be enabled and not yet checked.
        QVERIFY(record->isEnabled() && !record->isChecked());
        record->trigger();
        f.Frame().UpdateCommandUi();
        QVERIFY(record->isChecked());
        QTest::keyClicks(&session->View(), QStringLiteral("ls"));
        // Written() holds everything written so far, which is why `expected` below grows by "ls"
        // with each replay.
        QTRY_COMPARE(QByteArray::fromStdString(Stub(doc).Written()), QByteArray("ls"));

        const QString file = f.folder.filePath(QStringLiteral("macro.bts"));
        bool captionRefused = false;
        // The save dialog opens when recording stops, at the second trigger().
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CMacroSaveDialog*>(modal);
            QVERIFY(dialog != nullptr);
            dialog->ToButton()->setChecked(toButton);
            // Button slot 2 and Ctrl+F7 are the places checked below. F7 is VK_F1 + 6, since F1
            // counted up six keys gives F7.
            dialog->Button()->setCurrentIndex(2);
            dialog->ToKey()->setChecked(toKey);
            dialog->Key()->setCurrentText(QStringLiteral("f7"));
            dialog->Ctrl()->setChecked(true);
            dialog->ToFile()->setChecked(toFile);
            // Accepting with an empty caption must be refused with the caption message, and only
            // then is a caption given.
            if (toButton) {   // the caption is required: refused first, then given
                dialog->accept();
                captionRefused = !f.prompt.Shown().empty() &&
                                 f.prompt.Shown().back().ends_with("Please specify a caption for the button.");
                dialog->Caption()->setText(QStringLiteral("ls"));
            }
            dialog->File()->setText(file);
            dialog->accept();
        });
        record->trigger();
        f.Frame().UpdateCommandUi();
        QVERIFY(!record->isChecked());
        QCOMPARE(captionRefused, toButton);
        // The recorded script is the typed "ls" as one term.Send line ending in CR LF.
        const std::string macro = "term.Send(\"ls\");\r\n";
        QCOMPARE(doc.Settings().GetArrayString(Setting::ButtonString, 2), toButton ? macro : std::string());
        // Slot 2 gets action 1 only when it received the macro; otherwise it keeps 0.
        QCOMPARE(doc.Settings().GetArrayInt(Setting::ButtonAction, 2), toButton ? 1 : 0);
        // An unmapped Ctrl+F7 compares equal to a default KeyAction.
        QCOMPARE(doc.KeyMap().Lookup(VK_F1 + 6, KEYMOD_CTRL),
                 (toKey ? KeyAction{KEYACT_SCRIPT_TEXT, macro} : KeyAction{}));
        QCOMPARE(QFile::exists(file), toFile);
        // The button bar is shown only when a button received the macro.
        QCOMPARE(!f.Frame().ButtonBar()->isHidden(), toButton);

        // `expected` starts with the "ls" typed while recording, and each replay appends one more
        // "ls".
        std::string expected = "ls";
        if (toButton) {
            f.Frame().ButtonBar()->Slot(2)->click();
            expected += "ls";
            QTRY_COMPARE(QByteArray::fromStdString(Stub(doc).Written()), QByteArray::fromStdString(expected));
        }
        if (toKey) {
            QTest::keyClick(&session->View(), Qt::Key_F7, Qt::ControlModifier);
            expected += "ls";
            QTRY_COMPARE(QByteArray::fromStdString(Stub(doc).Written()), QByteArray::fromStdString(expected));
        }
        if (toFile) {
            doc.StartScript(file.toStdString(), true, false);
            expected += "ls";
            QTRY_COMPARE(QByteArray::fromStdString(Stub(doc).Written()), QByteArray::fromStdString(expected));
        }
    }

    // Stopping without having typed anything says so and saves nothing.
    void emptyMacro()
    {
        // Two triggers start and stop recording with nothing typed in between. Exactly one message
        // is expected, ending in the recorder's message for that case.
        AppFixture f;
        f.app->OpenSessionFile(f.WriteSession(QStringLiteral("s.ZRN")), {});
        QAction* record = f.Frame().Action(Command::RecordMacro);
        f.Frame().UpdateCommandUi();
        record->trigger();
        record->trigger();
        QCOMPARE(f.prompt.Shown().size(), size_t{1});
        QVERIFY(f.prompt.Shown().front().ends_with(CMacroRecorder::kNothingTypedMessage));
    }
};

// QTEST_MAIN creates the application and runs every private slot of SettingsApply.
QTEST_MAIN(SettingsApply)
#include "tst_settingsapply.moc"
