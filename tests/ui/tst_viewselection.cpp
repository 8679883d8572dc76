// Selecting with the mouse (stream and rectangle, in either direction), select all, copying
// (CR LF between lines, trailing spaces, "CopySpace", "AutoCopy"), pasting (the line-feed
// rule, one Send), and the selection following the pointer out of the window.

#include "MouseInput.h"
#include "UiSession.h"

#include "settings/CSettings.h"

#include <QClipboard>
#include <QtTest>

namespace {

// Three rows, as the expected copies show: row 0 is "alpha beta", row 1 is "gamma" and row 2 is
// "delta epsilon". Columns count from 0, so "beta" fills columns 6 to 9 of row 0.
constexpr const char* kScreen = "alpha beta<CR><LF>gamma<CR><LF>delta epsilon";

// Builds the run of blanks that CopySpace keeps. The "CopySpace keeps them" row needs 70 of them
// after "beta", which ends at column 9, so row 0 is copied out to its 80th column.
QString Spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

class ViewSelection : public QObject {
    Q_OBJECT

private slots:
    // In stream rows the earlier cell is included and the later one is not, in either drag
    // direction. For example (6,0) to (3,1) yields "gam", columns 0 to 2 of row 1. Rectangle rows
    // include both corners, so (1,0) to (3,2) takes columns 1 to 3 of each row.
    void dragAndCopy_data()
    {
        QTest::addColumn<QPoint>("from");   // (column, row) of the cell the drag starts in
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("rectangle");
        QTest::addColumn<int>("copySpace");
        QTest::addColumn<QString>("copied");
        QTest::newRow("one line") << QPoint(0, 0) << QPoint(5, 0) << false << 0 << "alpha";
        QTest::newRow("right to left") << QPoint(10, 0) << QPoint(6, 0) << false << 0 << "beta";
        QTest::newRow("lines drop trailing spaces")
            << QPoint(6, 0) << QPoint(5, 2) << false << 0 << "beta\r\ngamma\r\ndelta";
        QTest::newRow("upwards") << QPoint(5, 2) << QPoint(6, 0) << false << 0 << "beta\r\ngamma\r\ndelta";
        QTest::newRow("CopySpace keeps them")
            << QPoint(6, 0) << QPoint(3, 1) << false << 1 << "beta" + Spaces(70) + "\r\ngam";
        QTest::newRow("rectangle") << QPoint(1, 0) << QPoint(3, 2) << true << 0 << "lph\r\namm\r\nelt";
        QTest::newRow("rectangle backwards") << QPoint(3, 2) << QPoint(1, 0) << true << 0 << "lph\r\namm\r\nelt";
        // A rectangle keeps blanks even with CopySpace 0: columns 8 to 10 of row 0 are "ta " and
        // those of row 1 are all blank.
        QTest::newRow("rectangle keeps spaces") << QPoint(8, 0) << QPoint(10, 1) << true << 0 << "ta \r\n   ";
    }

    void dragAndCopy()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, rectangle);
        QFETCH(int, copySpace);
        QFETCH(QString, copied);
        UiSession s({{Setting::CopySpace, copySpace}});
        s.Feed(kScreen);
        // CellCentre takes the row first, so each QPoint's y goes before its x. Holding Ctrl turns
        // the drag into a rectangle.
        Drag(s.view->viewport(), s.CellCentre(from.y(), from.x()), s.CellCentre(to.y(), to.x()),
             rectangle ? Qt::ControlModifier : Qt::NoModifier);
        // After Drag releases the button, the view must no longer be selecting, or Copy could see
        // a selection still in progress.
        QVERIFY(!s.view->Selection().Selecting());
        QCOMPARE(s.view->Selection().Rectangle(), rectangle);
        s.view->Copy();
        // Rows are joined by CR LF, with none after the last row.
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    // A click without a drag selects nothing, and copying nothing leaves the clipboard alone.
    void clickSelectsNothing()
    {
        UiSession s;
        s.Feed(kScreen);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Pressing and releasing on the same cell must leave an empty selection, not a one-cell
        // one.
        Drag(s.view->viewport(), s.CellCentre(0, 3), s.CellCentre(0, 3));
        QVERIFY(s.view->Selection().Empty());
        s.view->Copy();
        // Copy with nothing selected must not overwrite the text set above.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // A new button press clears the selection before anything else.
    void pressClearsSelection()
    {
        UiSession s;
        s.Feed(kScreen);
        s.view->SelectAll();
        QVERIFY(!s.view->Selection().Empty());
        // Only a press is sent, with no move or release, so the selection must already be cleared
        // at the press itself.
        SendMouse(s.view->viewport(), QEvent::MouseButtonPress, s.CellCentre(1, 1), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(s.view->Selection().Empty());
    }

    void selectAllCopiesEveryLine()
    {
        UiSession s;
        s.Feed(kScreen);
        s.view->SelectAll();
        s.view->Copy();
        const QString text = QGuiApplication::clipboard()->text();
        // Select all reaches past the fed text, so blank rows follow, each copied as an empty
        // line.
        QVERIFY(text.startsWith(QStringLiteral("alpha beta\r\ngamma\r\ndelta epsilon\r\n\r\n")));
        // CR LF only separates rows, so 23 of them means 24 rows were copied.
        QCOMPARE(text.count(QStringLiteral("\r\n")), 23);
    }

    void autoCopy_data()
    {
        QTest::addColumn<int>("autoCopy");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("on") << 1 << "gamma";
        QTest::newRow("off") << 0 << "before";
    }

    void autoCopy()
    {
        QFETCH(int, autoCopy);
        QFETCH(QString, clipboard);
        UiSession s({{Setting::AutoCopy, autoCopy}});
        s.Feed(kScreen);
        // The clipboard is set after Feed and just before the drag, so only the drag's release can
        // change it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Row 1 from column 0 up to column 5 is "gamma". With AutoCopy on, the release copies it
        // without a call to Copy.
        Drag(s.view->viewport(), s.CellCentre(1, 0), s.CellCentre(1, 5));
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    void paste_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("newLine");
        QTest::addColumn<QByteArray>("sent");
        // With NewLine 0 a CR LF reaches the host as CR alone, and a bare LF is dropped. Tab and
        // CR pass unchanged.
        QTest::newRow("LF dropped") << "a\r\nb" << 0 << QByteArray("a\rb");
        QTest::newRow("LF kept with NewLine") << "a\r\nb" << 1 << QByteArray("a\r\nb");
        QTest::newRow("bare LF dropped") << "one\ntwo\n" << 0 << QByteArray("onetwo");
        QTest::newRow("tab and text") << "ls\t-l\r" << 0 << QByteArray("ls\t-l\r");
    }

    // The clipboard's text goes to the host in one Send.
    void paste()
    {
        QFETCH(QString, clipboard);
        QFETCH(int, newLine);
        QFETCH(QByteArray, sent);
        UiSession s({{Setting::NewLine, newLine}});
        QGuiApplication::clipboard()->setText(clipboard);
        s.view->Paste();
        QCOMPARE(s.sent.Sends(), 1);
        // Take returns everything sent as a std::string. It is compared as bytes because the host
        // receives bytes, not QString text.
        QCOMPARE(QByteArray::fromStdString(s.sent.Take()), sent);
    }

    void pasteWithoutTextSendsNothing()
    {
        UiSession s;
        // An empty clipboard must cause no Send at all, not even an empty one.
        QGuiApplication::clipboard()->clear();
        s.view->Paste();
        QCOMPARE(s.sent.Sends(), 0);
    }

    // While the button is held with the pointer above the window, the view scrolls up into
    // history one line at a time and the selection follows.
    void selectionScrollsTowardsThePointer()
    {
        UiSession s;
        std::string lines;
        // Forty lines push the oldest ones into history, so FirstVisibleLine is above 0 and there
        // is room to scroll up.
        for (int i = 0; i < 40; ++i)
            lines += "line " + std::to_string(i) + "<CR><LF>";
        s.Feed(lines);
        const int bottom = s.view->FirstVisibleLine();
        QVERIFY(bottom > 0);
        QWidget* viewport = s.view->viewport();
        // The view is shown and exposed so that a real pointer position exists for QCursor::setPos
        // to place above it.
        s.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        SendMouse(viewport, QEvent::MouseButtonPress, s.CellCentre(5, 3), Qt::LeftButton, Qt::LeftButton);
        const QPoint above(20, -30);
        QCursor::setPos(viewport->mapToGlobal(above));
        // The move reports no button changing while the left one stays held, which is how a drag
        // past the top edge looks.
        SendMouse(viewport, QEvent::MouseMove, above, Qt::NoButton, Qt::LeftButton);
        // QTRY_VERIFY polls until the view has scrolled up at least two lines, proving the
        // scrolling repeats while the button is held.
        QTRY_VERIFY(s.view->FirstVisibleLine() <= bottom - 2);
        QVERIFY(s.view->Selection().Start().line < bottom);
        SendMouse(viewport, QEvent::MouseButtonRelease, above, Qt::LeftButton, Qt::NoButton);
        const int stopped = s.view->FirstVisibleLine();
        // After the release, 300 ms pass without scrolling, which shows the release stops the
        // repeat.
        QTest::qWait(300);
        QCOMPARE(s.view->FirstVisibleLine(), stopped);
    }
};

QTEST_MAIN(ViewSelection)
#include "tst_viewselection.moc"
