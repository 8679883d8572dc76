// Mouse reporting in both forms: which actions are reported, the bytes, where the pointer
// must be, and that Shift or Ctrl select instead and the right button opens no menu.

#include "MouseInput.h"
#include "UiSession.h"

#include "settings/CSettings.h"

#include <QMenu>
#include <QtTest>

namespace {

// Each enumerator is an index into the kKinds table inside Do, so the order here must match that
// table's rows.
enum Action { LeftDown, LeftUp, RightDown, RightUp, Move };

// One mouse action at a cell; rows outside 0 to 23 reach lines off the page, such as history above
// it or the status line below it.
struct Step {
    Action action;
    QPoint cell;   // (column, row) on the page
};

// Turns a step into a Qt mouse event at the centre of its cell. The caller owns held and passes it
// to every step in turn, so each event carries all the buttons still down after this press or
// release.
void Do(UiSession& s, const Step& step, Qt::MouseButtons& held, Qt::KeyboardModifiers modifiers)
{
    struct Kind {
        QEvent::Type type;
        Qt::MouseButton button;
        bool pressed;
    };
    static const Kind kKinds[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, true},
        {QEvent::MouseButtonRelease, Qt::LeftButton, false},
        {QEvent::MouseButtonPress, Qt::RightButton, true},
        {QEvent::MouseButtonRelease, Qt::RightButton, false},
        {QEvent::MouseMove, Qt::NoButton, false},
    };
    const Kind& kind = kKinds[step.action];
    // A press adds its button to held and a release removes it, while Move leaves held unchanged.
    // For example, RightDown then LeftDown gives held = Right, then Right|Left.
    if (kind.button != Qt::NoButton)
        held = kind.pressed ? held | kind.button : held & ~kind.button;
    SendMouse(s.view->viewport(), kind.type, s.CellCentre(step.cell.y(), step.cell.x()), kind.button, held, modifiers);
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)

class ViewMouse : public QObject {
    Q_OBJECT

private slots:
    void reports_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("sent");
        const QPoint c(9, 2);   // row 3, column 10 counted from 1
        // In mode 1 the last two bytes are the column and the row, each counted from 1 and offset
        // by 32: column 10 gives '*' (42) and row 3 gives '#' (35), while the first cell gives
        // "!!".
        QTest::newRow("1: left click") << 1 << std::vector<Step>{{LeftDown, c}, {LeftUp, c}} << 0
                                       << QByteArray("\x1b[M#*#\x1b[M *#");
        QTest::newRow("1: right click") << 1 << std::vector<Step>{{RightDown, c}, {RightUp, c}} << 0
                                        << QByteArray("\x1b[M!*#\x1b[M *#");
        QTest::newRow("1: movement") << 1 << std::vector<Step>{{Move, c}, {Move, {10, 2}}} << 0 << QByteArray();
        QTest::newRow("1: first cell") << 1 << std::vector<Step>{{LeftDown, {0, 0}}} << 0 << QByteArray("\x1b[M#!!");
        // Mode 2 sends the event, then the buttons held, then row and column, so row 3 and column
        // 10 appear as 3;10.
        QTest::newRow("2: left click") << 2 << std::vector<Step>{{LeftDown, c}, {LeftUp, c}} << 0
                                       << QByteArray("\x1b[2;4;3;10&w\x1b[3;0;3;10&w");
        QTest::newRow("2: right click") << 2 << std::vector<Step>{{RightDown, c}, {RightUp, c}} << 0
                                        << QByteArray("\x1b[6;1;3;10&w\x1b[7;0;3;10&w");
        // The button field adds up held buttons: left alone is 4, right alone is 1, and both
        // together are 5.
        QTest::newRow("2: right held while left goes down")
            << 2 << std::vector<Step>{{RightDown, c}, {LeftDown, c}} << 0
            << QByteArray("\x1b[6;1;3;10&w\x1b[2;5;3;10&w");
        // The second Move stays in the same cell and sends nothing; only a change of cell produces
        // a report.
        QTest::newRow("2: movement, once per cell")
            << 2 << std::vector<Step>{{Move, c}, {Move, c}, {Move, {9, 3}}} << 0
            << QByteArray("\x1b[1;0;3;10&w\x1b[1;0;4;10&w");
        // With Shift or Ctrl the pointer selects text, so nothing is reported even in mode 2.
        QTest::newRow("2: shift selects") << 2 << std::vector<Step>{{LeftDown, c}, {Move, {12, 2}}, {LeftUp, {12, 2}}}
                                          << int(Qt::ShiftModifier) << QByteArray();
        QTest::newRow("2: ctrl selects") << 2 << std::vector<Step>{{LeftDown, c}, {LeftUp, c}}
                                         << int(Qt::ControlModifier) << QByteArray();
        QTest::newRow("0: nothing") << 0 << std::vector<Step>{{LeftDown, c}, {LeftUp, c}, {RightDown, c}} << 0
                                    << QByteArray();
    }

    void reports()
    {
        QFETCH(int, mode);
        QFETCH(std::vector<Step>, steps);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, sent);
        UiSession s({{Setting::MouseSupport, mode}});
        // A default QFlags holds no buttons, so the first step starts with nothing pressed.
        Qt::MouseButtons held;
        for (const Step& step : steps)
            Do(s, step, held, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QByteArray::fromStdString(s.sent.Take()), sent);
    }

    // Only the page reports: not history lines, not the status line.
    void reportsOnlyOnThePage()
    {
        // StatusLine is on, so row 24 is the status line, below the 24 page rows.
        UiSession s({{Setting::MouseSupport, 2}, {Setting::StatusLine, 1}});
        std::string host;
        for (int i = 0; i < 30; ++i)
            host += "line<CR><LF>";
        s.Feed(host);
        QVERIFY(s.HistoryCount() > 0);
        // Making the view 40 cells tall, with the bar scrolled to two lines short of the page,
        // puts history above the page and the status line below it, all within the viewport.
        s.view->resize(s.view->width(), s.view->CellSize().height() * 40);
        s.view->verticalScrollBar()->setValue(s.HistoryCount() - 2);
        Qt::MouseButtons held;
        // Rows are counted from the page's first line, so row -1 is the last history line.
        Do(s, {LeftDown, {0, -1}}, held, Qt::NoModifier);   // a history line
        Do(s, {LeftUp, {0, -1}}, held, Qt::NoModifier);
        Do(s, {LeftDown, {0, 24}}, held, Qt::NoModifier);   // the status line
        Do(s, {LeftUp, {0, 24}}, held, Qt::NoModifier);
        QCOMPARE(QByteArray::fromStdString(s.sent.Take()), QByteArray());
        Do(s, {LeftDown, {0, 23}}, held, Qt::NoModifier);
        // Only the page's last row reports, as row 24 and column 1.
        QCOMPARE(QByteArray::fromStdString(s.sent.Take()), QByteArray("\x1b[2;4;24;1&w"));
    }

    void rightButtonMenu_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("menuShown");
        QTest::newRow("reporting off") << 0 << true;
        QTest::newRow("reporting on") << 1 << false;
    }

    // A context-menu event opens the view's menu only while mouse reporting is off; in mode 1 the
    // right button belongs to the host.
    void rightButtonMenu()
    {
        QFETCH(int, mode);
        QFETCH(bool, menuShown);
        UiSession s({{Setting::MouseSupport, mode}});
        QMenu menu;
        menu.addAction(QStringLiteral("Copy"));
        s.view->SetContextMenu(&menu);
        const QPoint at = s.CellCentre(1, 1);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, s.view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(s.view->viewport(), &event);
        QCOMPARE(menu.isVisible(), menuShown);
        menu.close();
    }
};

QTEST_MAIN(ViewMouse)
#include "tst_viewmouse.moc"
