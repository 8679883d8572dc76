// The Key Map page and "Map to VT Key": the keyboard pictures' hit tables, the key shown
// with its modifiers and action, editing an action, presets and templates, and the VT key
// dialog's refusals.

#include "SheetFixture.h"

#include "settings/KeyLayout.h"
#include "settings/KeyPictures.h"
#include "settings/VTKeys.h"
#include "ui/CKeyboardPicture.h"
#include "ui/CPageKeymap.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <set>

class KeymapPage : public QObject {
    Q_OBJECT

private slots:
    // Every key of each picture is found at its centre, inside the picture; layout 0 names
    // every key it pictures.
    void pictures_data()
    {
        QTest::addColumn<bool>("vt");
        QTest::addColumn<int>("rects");
        QTest::addColumn<int>("keys");
        QTest::newRow("layout 0") << false << 101 << 98;   // Shift, Ctrl and Alt twice
        QTest::newRow("VT keyboard") << true << 109 << 108;
    }

    void pictures()
    {
        QFETCH(bool, vt);
        QFETCH(int, rects);
        QFETCH(int, keys);
        const std::span<const KeyRect> table = vt ? VtKeyboardRects() : Layout0Rects();
        const QSize size = vt ? QSize(kVtKeyboardWidth, kVtKeyboardHeight) : QSize(kLayout0Width, kLayout0Height);
        QCOMPARE(int(table.size()), rects);
        std::set<int> distinct;
        for (const KeyRect& r : table) {
            distinct.insert(r.key);
            QVERIFY(r.left >= 0 && r.top >= 0 && r.left + r.width < size.width() && r.top + r.height < size.height());
            QCOMPARE(KeyAt(table, r.left + r.width / 2, r.top + r.height / 2), r.key);
            if (vt)
                QVERIFY(!VtKeyName(r.key).empty());
            else
                QVERIFY2(FindLayoutKey(r.key) != nullptr, qPrintable(QString::number(r.key)));
        }
        QCOMPARE(int(distinct.size()), keys);
        QCOMPARE(KeyAt(table, 0, 25), 0);   // between the function keys and the main rows
    }

    void keyShown_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::newRow("F1 alone") << 112 << 0 << "F1" << int(CPageKeymap::VT_KEY) << "F1";
        QTest::newRow("Shift F1") << 112 << 4 << "Shift+ F1" << int(CPageKeymap::VT_KEY) << "F11";
        QTest::newRow("Ctrl Shift A") << 65 << 6 << "Ctrl+ Shift+ A" << int(CPageKeymap::NOT_MAPPED) << "";
        QTest::newRow("Alt Ctrl Shift keypad add") << 107 << 7 << "Alt+ Ctrl+ Shift+ NumpadAdd"
                                                   << int(CPageKeymap::NOT_MAPPED) << "";
        QTest::newRow("Ctrl keypad add") << 107 << 2 << "Ctrl+ NumpadAdd" << int(CPageKeymap::VT_KEY) << "Subtract";
    }

    // The modifier prefix, the name, "Key #<code>" and the current action.
    void keyShown()
    {
        QFETCH(int, code);
        QFETCH(int, modifiers);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        SheetFixture f;
        auto* page = f.Sheet().FindPage<CPageKeymap>();
        page->SetModifiers(static_cast<uint8_t>(modifiers));
        QTest::mouseClick(page->Keyboard(), Qt::LeftButton, {}, page->Keyboard()->KeyCentre(code));
        QCOMPARE(page->KeyName()->text(), name);
        QCOMPARE(page->KeyNumber()->text(), QStringLiteral("Key #%1").arg(code));
        QCOMPARE(page->ActionKind()->currentIndex(), kind);
        QCOMPARE(page->VtKeyLabel()->text(), detail);
    }

    void editAction_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("send string") << int(CPageKeymap::SEND_STRING) << "ls<CR>" << 255 << QByteArray("ls\r");
        QTest::newRow("script text") << int(CPageKeymap::SCRIPT_TEXT) << "term.Send(\"x\");<CR><LF>" << 253
                                     << QByteArray("term.Send(\"x\");\r\n");
        QTest::newRow("script file") << int(CPageKeymap::SCRIPT_FILE) << "/tmp/a<b>.bts" << 252
                                     << QByteArray("/tmp/a<b>.bts");
        QTest::newRow("menu") << int(CPageKeymap::MENU_COMMAND) << "Window: Hold Screen" << 254
                              << QByteArray("Window: Hold Screen");
        QTest::newRow("not mapped") << int(CPageKeymap::NOT_MAPPED) << "" << 0 << QByteArray();
    }

    // An edited action goes into the working key map for the key and modifiers shown, and
    // shows again when the key is chosen anew.
    void editAction()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, action);
        QFETCH(QByteArray, stored);
        SheetFixture f;
        auto* page = f.Sheet().FindPage<CPageKeymap>();
        page->SetModifiers(KEYMOD_CTRL);
        page->SelectKey('K');
        page->ActionKind()->setCurrentIndex(kind);
        if (kind == CPageKeymap::MENU_COMMAND) {
            page->MenuPath()->setCurrentIndex(page->MenuPath()->findText(text));
            emit page->MenuPath()->activated(page->MenuPath()->currentIndex());
        } else {
            page->ActionText()->setText(text);
            emit page->ActionText()->textEdited(text);
        }
        QVERIFY(f.Accept());
        QCOMPARE(f.keyMap.Lookup('K', KEYMOD_CTRL), (KeyAction{uint8_t(action), stored.toStdString()}));
        QCOMPARE(f.keyMap.Lookup('K', 0).action, uint8_t(KEYACT_NONE));
        page->SelectKey('A');
        page->SelectKey('K');
        QCOMPARE(page->ActionKind()->currentIndex(), kind);
        if (kind == CPageKeymap::MENU_COMMAND)
            QCOMPARE(page->MenuPath()->currentText(), text);
        else if (kind != CPageKeymap::NOT_MAPPED)
            QCOMPARE(page->ActionText()->text(), text);
    }

    // A text that does not decode keeps the sheet open.
    void badNotationRefused()
    {
        SheetFixture f;
        auto* page = f.Sheet().FindPage<CPageKeymap>();
        page->SelectKey('K');
        page->ActionKind()->setCurrentIndex(CPageKeymap::SEND_STRING);
        page->ActionText()->setText(QStringLiteral("\\xQ"));
        QVERIFY(!f.Accept());
        QCOMPARE(f.Shown(), QStringList{QStringLiteral("\"\\x\" must be followed by two hexadecimal digits.")});
    }

    void mapToVtKey_data()
    {
        QTest::addColumn<int>("click");   // VT key clicked; 0: none
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << 0 << QString::fromLatin1(CMapToVtKeyDialog::kSelectKey);
        QTest::newRow("Left Alt") << 78 << QString::fromLatin1(CMapToVtKeyDialog::kNotMappable);
        QTest::newRow("Ctrl") << 73 << QString::fromLatin1(CMapToVtKeyDialog::kNotMappable);
        QTest::newRow("PF1") << 91 << QString();
        QTest::newRow("Return, upper part") << 72 << QString();
    }

    // "Map to VT Key": a click on the picture selects and names the key; OK refuses no key
    // and the modifier keys; the chosen key becomes the PC key's action.
    void mapToVtKey()
    {
        QFETCH(int, click);
        QFETCH(QString, message);
        SheetFixture f;
        auto* page = f.Sheet().FindPage<CPageKeymap>();
        page->SelectKey('Q');
        page->ActionKind()->setCurrentIndex(CPageKeymap::VT_KEY);
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CMapToVtKeyDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            answered = true;
            if (click != 0) {
                const KeyRect* first = &*std::find_if(VtKeyboardRects().begin(), VtKeyboardRects().end(),
                                                      [click](const KeyRect& r) { return r.key == click; });
                QTest::mouseClick(dialog->Picture(), Qt::LeftButton, {}, QPoint(first->left + 2, first->top + 2));
                QCOMPARE(dialog->SelectedField()->text(), QString::fromLatin1(VtKeyName(click).data()));
            }
            dialog->accept();
            if (!message.isEmpty())
                dialog->reject();
        });
        page->MapToVtButton()->click();
        QVERIFY(answered);
        QCOMPARE(f.Shown(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(int(f.keyMap.Lookup('Q', 0).action), message.isEmpty() ? click : 0);
        if (message.isEmpty())
            QCOMPARE(page->VtKeyLabel()->text(), QString::fromLatin1(VtKeyName(click).data()));
    }

    // A preset rebuilds the default map with its entries; a template gives its key map
    // only; a template that does not read changes nothing.
    void presetsAndTemplates()
    {
        SheetFixture f;
        CSettings other;
        other.SetInt(Setting::FontSize, 30);
        CKeyMap wyse;
        wyse.LoadPreset(CKeyMap::PRESET_WYSE60);
        QVERIFY(f.templates.Save("wyse", other, wyse));
        f.keyMap.Set('K', KEYMOD_CTRL, KEYACT_SEND, "x");
        auto* page = f.Sheet().FindPage<CPageKeymap>();
        QComboBox* list = page->Presets();
        QCOMPARE(list->itemText(0), QStringLiteral("VT420/320/220 Keyboard"));
        QCOMPARE(list->itemText(CKeyMap::PRESET_COUNT), QStringLiteral("Template: wyse"));

        emit list->activated(CKeyMap::PRESET_SCO);
        CKeyMap sco;
        sco.LoadPreset(CKeyMap::PRESET_SCO);
        QVERIFY(f.keyMap == sco);
        page->SelectKey(VK_F1);
        QCOMPARE(page->ActionKind()->currentIndex(), int(CPageKeymap::SEND_STRING));
        QCOMPARE(page->ActionText()->text(), QStringLiteral("<ESC>[M"));

        emit list->activated(CKeyMap::PRESET_COUNT);
        QVERIFY(f.keyMap == wyse);
        QVERIFY(QFile::remove(f.folder.filePath(QStringLiteral("wyse.ZRN"))));
        emit list->activated(CKeyMap::PRESET_COUNT);
        QCOMPARE(f.Shown(), QStringList{QStringLiteral("Cannot load settings from template.")});
        QVERIFY(f.keyMap == wyse);
        QVERIFY(f.Accept());
        QCOMPARE(f.settings.GetInt(Setting::FontSize), 9);
    }
};

QTEST_MAIN(KeymapPage)
#include "tst_keymappage.moc"
