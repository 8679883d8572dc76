// The view's layout: scroll bars over history, the view following the cursor, the status
// line as the last line, the fonts for 80 and 132 columns, fitting the font to the window and
// the font size commands.

#include "UiSession.h"

#include "settings/CSettings.h"

#include <QClipboard>
#include <QtTest>

namespace {

std::string Lines(int count)
{
    std::string host;
    for (int i = 0; i < count; ++i)
        host += "line " + std::to_string(i) + "<CR><LF>";
    return host;
}

} // namespace

class ViewLayout : public QObject {
    Q_OBJECT

private slots:
    // Without history the screen fits and there is no vertical bar; history gives a bar whose
    // range covers it, and the view shows the screen.
    void scrollBarsCoverHistory()
    {
        UiSession s;
        QCOMPARE(s.view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        s.Feed(Lines(30));
        QCOMPARE(s.HistoryCount(), 7);
        QCOMPARE(s.view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(s.view->verticalScrollBar()->maximum(), 7);
        QCOMPARE(s.view->FirstVisibleLine(), 7);
        QCOMPARE(s.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // Output while history is shown brings the screen back.
    void outputScrollsToTheScreen()
    {
        UiSession s;
        s.Feed(Lines(30));
        s.view->verticalScrollBar()->setValue(2);
        QCOMPARE(s.view->FirstVisibleLine(), 2);
        s.Feed("more");
        QCOMPARE(s.view->FirstVisibleLine(), s.HistoryCount());
    }

    // A window shorter and narrower than the screen scrolls to keep the cursor in view.
    void smallWindowFollowsTheCursor()
    {
        UiSession s;
        s.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        const QSize cell = s.view->CellSize();
        s.view->resize(cell.width() * 40, cell.height() * 10);
        QTRY_COMPARE(s.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        s.Feed("<ESC>[20;70Hx");
        const int rows = s.view->viewport()->height() / cell.height();
        const int columns = s.view->viewport()->width() / cell.width();
        QCOMPARE(s.view->FirstVisibleLine(), 19 - rows + 1);
        QCOMPARE(s.view->FirstVisibleColumn(), 70 - columns + 1);
        s.Feed("<ESC>[1;1H");
        QCOMPARE(s.view->FirstVisibleColumn(), 0);
    }

    void statusLineIsTheLastLine()
    {
        UiSession s;
        QCOMPARE(s.view->LineCount(), 24);
        s.Feed("<ESC>[2$~<ESC>[1$}status<ESC>[0$}");
        QCOMPARE(s.view->LineCount(), 25);
        s.view->SelectAll();
        s.view->Copy();
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("\r\nstatus")));
    }

    void fontForColumns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("fontUse80");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("80 columns") << 80 << 0 << 12;
        QTest::newRow("132 columns, own font") << 132 << 0 << 7;
        QTest::newRow("132 columns, the 80-column font") << 132 << 1 << 12;
    }

    void fontForColumns()
    {
        QFETCH(int, columns);
        QFETCH(int, fontUse80);
        QFETCH(int, pointSize);
        UiSession s({{Setting::Columns, columns},
                     {Setting::FontUse80, fontUse80},
                     {Setting::FontSize, 12},
                     {Setting::FontSize132, 7}});
        CViewFonts fonts;
        fonts.Choose(s.doc.Settings());
        QCOMPARE(fonts.Font(false).pointSize(), pointSize);
        QCOMPARE(s.view->CellSize(), QSize(fonts.CellWidth(), fonts.CellHeight()));
    }

    // With "FitFont", resizing picks the size at which the columns fit and stores it.
    void fitFont()
    {
        UiSession s({{Setting::FitFont, 1}});
        s.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        for (const int width : {500, 900, 1400}) {
            s.view->resize(width, 600);
            QTRY_COMPARE(s.view->viewport()->width(), width);
            const int size = s.doc.Settings().GetInt(Setting::FontSize);
            QVERIFY(size >= CViewFonts::kSmallestSize && size <= CViewFonts::kLargestSize);
            QVERIFY(s.view->CellSize().width() * 80 <= width);
            QCOMPARE(s.view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        QVERIFY(s.doc.Settings().GetInt(Setting::FontSize) > 9);
    }

    void fontSizeCommands_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("after");
        QTest::newRow("larger") << 9 << 1 << 10;
        QTest::newRow("smaller") << 9 << -1 << 8;
        QTest::newRow("not above 32") << 32 << 1 << 32;
        QTest::newRow("not below 6") << 6 << -1 << 6;
    }

    void fontSizeCommands()
    {
        QFETCH(int, size);
        QFETCH(int, step);
        QFETCH(int, after);
        UiSession s({{Setting::FontSize, size}});
        const QSize before = s.view->CellSize();
        s.view->ChangeFontSize(step);
        QCOMPARE(s.doc.Settings().GetInt(Setting::FontSize), after);
        QCOMPARE(s.view->CellSize() == before, size == after);
    }
};

QTEST_MAIN(ViewLayout)
#include "tst_viewlayout.moc"
