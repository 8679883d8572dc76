// Keys as Qt reports them, through the virtual-key table and the keyboard encoder, to the
// bytes the session sends.

#include "UiSession.h"

#include "settings/CSettings.h"

#include <QKeyEvent>
#include <QtTest>

// Tests of key handling: each row builds a QKeyEvent the way Qt would deliver it and checks which
// bytes the session sends for it.
class ViewKeys : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the key code, the modifier flags, the text Qt attaches and the bytes
    // expected; an empty byte array means the key sends nothing, as for Alt with a letter, F1 and
    // a lone Shift.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent");
        // Qt sets KeypadModifier for keys on the numeric keypad, so the same Key_7 or Key_Minus
        // maps to different bytes with and without it.
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << QByteArray("a");
        QTest::newRow("shifted letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << QByteArray("A");
        QTest::newRow("ctrl letter") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << QByteArray("\x03");
        QTest::newRow("alt letter") << int(Qt::Key_X) << int(Qt::AltModifier) << "x" << QByteArray();
        QTest::newRow("digit") << int(Qt::Key_7) << 0 << "7" << QByteArray("7");
        QTest::newRow("symbol") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << "!" << QByteArray("!");
        // Return and keypad Enter both send CR followed by LF, although Qt's text for them is only
        // "\r".
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << "\r" << QByteArray("\r\n");
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << keypad << "\r" << QByteArray("\r\n");
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << "\t" << QByteArray("\t");
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b" << QByteArray("\x1b");
        // The bytes follow the key code, not Qt's text: Backspace arrives with "\b" but sends DEL
        // (0x7f), and Delete arrives with "\x7f" but sends ESC [3~.
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << QByteArray("\x7f");
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << "" << QByteArray("\x1b[A");
        QTest::newRow("insert") << int(Qt::Key_Insert) << 0 << "" << QByteArray("\x1b[2~");
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << "\x7f" << QByteArray("\x1b[3~");
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << "" << QByteArray("\x1b[5~");
        QTest::newRow("keypad 7") << int(Qt::Key_7) << keypad << "7" << QByteArray("7");
        // Keypad Home with no text is taken as keypad 7 with Num Lock off, so it sends "7" rather
        // than a cursor sequence.
        QTest::newRow("keypad home, Num Lock off") << int(Qt::Key_Home) << keypad << "" << QByteArray("7");
        QTest::newRow("keypad minus is PF4") << int(Qt::Key_Minus) << keypad << "-" << QByteArray("\x1bOS");
        QTest::newRow("F1 is local") << int(Qt::Key_F1) << 0 << "" << QByteArray();
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << "" << QByteArray("\x1b[17~");
        // Shift turns F1 into F11, so it sends the F11 sequence ESC [23~.
        QTest::newRow("shift F1 is F11") << int(Qt::Key_F1) << int(Qt::ShiftModifier) << "" << QByteArray("\x1b[23~");
        QTest::newRow("modifier alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << QByteArray();
    }

    // A fresh session per row keeps modes from earlier rows out of the result; the event goes
    // straight to the view, which is never shown.
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        UiSession s;
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(s.view.get(), &event);
        QCOMPARE(QByteArray::fromStdString(s.sent.Take()), sent);
    }

    // The encoder's modes apply: application cursor keys and keypad.
    void modes_data()
    {
        // The host column is fed to the terminal before the key is pressed, to switch the
        // encoder's mode.
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("sent");
        // ESC [?1h selects application cursor keys, so Up sends ESC O A instead of the ESC [A seen
        // in the plain table.
        QTest::newRow("application cursor keys") << "<ESC>[?1h" << int(Qt::Key_Up) << 0 << QByteArray("\x1bOA");
        // ESC = selects the application keypad, so keypad 7 sends ESC O w instead of "7".
        QTest::newRow("application keypad") << "<ESC>=" << int(Qt::Key_7) << int(Qt::KeypadModifier)
                                            << QByteArray("\x1bOw");
    }

    void modes()
    {
        QFETCH(QString, host);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, sent);
        UiSession s;
        s.Feed(host.toStdString());
        // These events carry no text, so the bytes here come from the key code and modifiers
        // alone.
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(s.view.get(), &event);
        QCOMPARE(QByteArray::fromStdString(s.sent.Take()), sent);
    }

    // Qt does not say whether Caps Lock is on: the case of a typed letter does.
    void capsLockFollowsTypedLetters()
    {
        UiSession s;
        // An unshifted key that yields an uppercase letter means Caps Lock is on.
        QKeyEvent upper(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("Q"));
        QApplication::sendEvent(s.view.get(), &upper);
        QVERIFY(s.view->CapsLock());
        // Shift with a lowercase letter also means Caps Lock is on, so the state stays set.
        QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("q"));
        QApplication::sendEvent(s.view.get(), &shifted);
        QVERIFY(s.view->CapsLock());
        // Only an unshifted lowercase letter turns the tracked Caps Lock state off again.
        QKeyEvent lower(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
        QApplication::sendEvent(s.view.get(), &lower);
        QVERIFY(!s.view->CapsLock());
    }
};

QTEST_MAIN(ViewKeys)
#include "tst_viewkeys.moc"
