// The terminal view's painting, checked on pixels of the grabbed viewport: colours and their
// settings, reverse, underline, line drawing, soft-font glyphs, lines of double width and
// height, selection, the caret, and the time a full screen takes.

#include "UiSession.h"

#include "settings/CSettings.h"

#include <QPaintEvent>
#include <QtTest>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFFC0C0C0;     // palette 7
constexpr QRgb kWhite = 0xFFFFFFFF;    // palette 15
constexpr QRgb kMaroon = 0xFF800000;   // palette 1
constexpr QRgb kOlive = 0xFF808000;    // palette 4
constexpr QRgb kBlue = 0xFF0000FF;     // palette 11
constexpr QRgb kAqua = 0xFF00FFFF;     // palette 14

QRgb At(const QImage& image, QPoint p)
{
    return image.pixel(p) | 0xFF000000;
}

bool Contains(const QImage& image, const QRect& rect, QRgb colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (At(image, {x, y}) == colour)
                return true;
    return false;
}

// Whether some row of the rectangle is `colour` from edge to edge.
bool HasFullRow(const QImage& image, const QRect& rect, QRgb colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        bool full = true;
        for (int x = rect.left(); x <= rect.right() && full; ++x)
            full = At(image, {x, y}) == colour;
        if (full)
            return true;
    }
    return false;
}

// A point of a cell given as fractions of its width and height.
QPoint PointIn(const QRect& cell, qreal fx, qreal fy)
{
    return {cell.left() + std::min(static_cast<int>(fx * cell.width()), cell.width() - 1),
            cell.top() + std::min(static_cast<int>(fy * cell.height()), cell.height() - 1)};
}

// A soft font (designator " @") whose glyph for "!" has its left half set, and one for "\""
// whose top half is set.
constexpr const char* kSoftFont = "<ESC>P1;1;1;0;0;2;0;0{ @~~~~\?\?\?\?/~~~~\?\?\?\?;~~~~~~~~/\?\?\?\?\?\?\?\?<ESC>\\\\";

// Collects the regions a widget is asked to paint.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion region;
};

void SetByte(CSettings& settings, int number, int index, uint8_t value)
{
    settings.MutableBytes(number)[index] = value;
}

} // namespace

class ViewRendering : public QObject {
    Q_OBJECT

private slots:
    void cellColours_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<QRgb>("text");
        QTest::newRow("plain") << "H" << kBlack << kGrey;
        QTest::newRow("background 41") << "<ESC>[41mH" << kMaroon << kGrey;
        QTest::newRow("blue on olive") << "<ESC>[34;43mH" << kOlive << kBlue;
        QTest::newRow("reverse") << "<ESC>[7mH" << kGrey << kBlack;
        QTest::newRow("bold") << "<ESC>[1mH" << kBlack << kWhite;
        QTest::newRow("reverse blue on olive") << "<ESC>[34;43;7mH" << kBlue << kOlive;
    }

    void cellColours()
    {
        QFETCH(QString, host);
        QFETCH(QRgb, background);
        QFETCH(QRgb, text);
        UiSession s;
        s.Feed(host.toStdString());
        const QImage image = s.Grab();
        const QRect cell = s.CellRect(0, 0);
        QCOMPARE(At(image, cell.topLeft()), background);
        QCOMPARE(At(image, cell.bottomRight()), background);
        QVERIFY(Contains(image, cell, text));
        QCOMPARE(At(image, s.CellRect(0, 1).center()), kBlack);
    }

    // Mapped attribute k takes its colours from ForeColor and BackColor byte k.
    void mappedColours()
    {
        UiSession s;
        CSettings& settings = s.doc.Settings();
        SetByte(settings, Setting::Mapped, 0, 1);
        SetByte(settings, Setting::ForeColor, 0, 14);
        SetByte(settings, Setting::BackColor, 0, 1);
        s.Feed("H<ESC>[41;34m ");
        const QImage image = s.Grab();
        QCOMPARE(At(image, s.CellRect(0, 0).topLeft()), kMaroon);
        QVERIFY(Contains(image, s.CellRect(0, 0), kAqua));
        QCOMPARE(At(image, s.CellRect(0, 1).topLeft()), kMaroon);
        QCOMPARE(At(image, s.CellRect(0, 5).center()), kMaroon);   // blank cells have attribute 0 too
    }

    void underline_data()
    {
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<bool>("displayAttr");
        QTest::addColumn<bool>("shown");
        QTest::newRow("own renditions") << false << false << true;
        QTest::newRow("mapped, shown") << true << true << true;
        QTest::newRow("mapped, not shown") << true << false << false;
    }

    // Underlined spaces show a line across the cell in the text colour.
    void underline()
    {
        QFETCH(bool, mapped);
        QFETCH(bool, displayAttr);
        QFETCH(bool, shown);
        UiSession s;
        CSettings& settings = s.doc.Settings();
        SetByte(settings, Setting::Mapped, 2, mapped ? 1 : 0);
        SetByte(settings, Setting::ForeColor, 2, 7);
        SetByte(settings, Setting::DisplayAttr, 2, displayAttr ? 1 : 0);
        s.Feed("<ESC>[4m   <ESC>[m   ");
        const QImage image = s.Grab();
        QCOMPARE(HasFullRow(image, s.CellRect(0, 1), kGrey), shown);
        QVERIFY(!Contains(image, s.CellRect(0, 4), kGrey));
    }

    // Without "DarkScreen" the screen shows text dark on light, and selected cells light on
    // dark.
    void lightScreen()
    {
        UiSession s({{Setting::DarkScreen, 0}});
        s.Feed("H");
        QImage image = s.Grab();
        QCOMPARE(At(image, s.CellRect(0, 0).topLeft()), kGrey);
        QVERIFY(Contains(image, s.CellRect(0, 0), kBlack));
        QCOMPARE(At(image, s.CellRect(5, 5).center()), kGrey);
        QCOMPARE(At(image, QPoint(image.width() - 1, image.height() - 1)), kGrey);

        s.view->SelectAll();
        image = s.Grab();
        QCOMPARE(At(image, s.CellRect(0, 0).topLeft()), kBlack);
        QVERIFY(Contains(image, s.CellRect(0, 0), kGrey));
        QCOMPARE(At(image, s.CellRect(5, 5).center()), kBlack);
    }

    void selectionExchangesColours()
    {
        UiSession s;
        s.Feed("H");
        s.view->SelectAll();
        const QImage image = s.Grab();
        QCOMPARE(At(image, s.CellRect(0, 0).topLeft()), kGrey);
        QVERIFY(Contains(image, s.CellRect(0, 0), kBlack));
        QCOMPARE(At(image, s.CellRect(23, 79).center()), kGrey);
    }

    void lineDrawing_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("arms");   // L R T B: left, right, top, bottom
        QTest::newRow("horizontal") << "q" << "LR";
        QTest::newRow("vertical") << "x" << "TB";
        QTest::newRow("down and right") << "l" << "RB";
        QTest::newRow("down and left") << "k" << "LB";
        QTest::newRow("up and right") << "m" << "RT";
        QTest::newRow("up and left") << "j" << "LT";
        QTest::newRow("vertical and right") << "t" << "TBR";
        QTest::newRow("vertical and left") << "u" << "TBL";
        QTest::newRow("horizontal and down") << "w" << "LRB";
        QTest::newRow("horizontal and up") << "v" << "LRT";
        QTest::newRow("cross") << "n" << "LRTB";
    }

    // One-pixel lines through the cell's centre out to the edges of each arm.
    void lineDrawing()
    {
        QFETCH(QString, character);
        QFETCH(QString, arms);
        UiSession s;
        s.Feed("<ESC>(0" + character.toStdString());
        const QImage image = s.Grab();
        const QRect cell = s.CellRect(0, 0);
        const QPoint centre(cell.left() + cell.width() / 2, cell.top() + cell.height() / 2);
        struct Arm {
            QChar name;
            QPoint end;
        };
        const Arm ends[] = {
            {QLatin1Char('L'), {cell.left(), centre.y()}},
            {QLatin1Char('R'), {cell.right(), centre.y()}},
            {QLatin1Char('T'), {centre.x(), cell.top()}},
            {QLatin1Char('B'), {centre.x(), cell.bottom()}},
        };
        QCOMPARE(At(image, centre), kGrey);
        for (const Arm& arm : ends)
            QCOMPARE(At(image, arm.end), arms.contains(arm.name) ? kGrey : kBlack);
        QCOMPARE(At(image, cell.topLeft()), kBlack);
    }

    // The glyph is stretched over the cell in the text and background colours.
    void softFontGlyph()
    {
        UiSession s;
        s.Feed(std::string(kSoftFont) + "<ESC>( @!<ESC>[7m!");
        const QImage image = s.Grab();
        const QRect plain = s.CellRect(0, 0);
        QCOMPARE(At(image, PointIn(plain, 0.1, 0.5)), kGrey);
        QCOMPARE(At(image, PointIn(plain, 0.4, 0.9)), kGrey);
        QCOMPARE(At(image, PointIn(plain, 0.6, 0.1)), kBlack);
        QCOMPARE(At(image, PointIn(plain, 0.9, 0.5)), kBlack);
        const QRect reverse = s.CellRect(0, 1);
        QCOMPARE(At(image, PointIn(reverse, 0.1, 0.5)), kBlack);
        QCOMPARE(At(image, PointIn(reverse, 0.9, 0.5)), kGrey);
    }

    // A double-width line shows its first 40 cells each twice as wide.
    void doubleWidthLine()
    {
        UiSession s;
        s.Feed("<ESC>#6<ESC>[7m  <ESC>[m<ESC>[39C<ESC>[7m ");
        const QImage image = s.Grab();
        const int width = s.view->CellSize().width();
        const int middle = s.CellRect(0, 0).center().y();
        QCOMPARE(At(image, {width / 2, middle}), kGrey);
        QCOMPARE(At(image, {3 * width + width / 2, middle}), kGrey);
        QCOMPARE(At(image, {4 * width + width / 2, middle}), kBlack);
        QCOMPARE(At(image, {79 * width + width / 2, middle}), kBlack);   // cell 41 lies beyond the right edge
        QCOMPARE(At(image, s.CellRect(1, 3).center()), kBlack);
    }

    void doubleHeightLines_data()
    {
        QTest::addColumn<QString>("lineAttribute");
        QTest::addColumn<QRgb>("upperHalf");
        QTest::addColumn<QRgb>("lowerHalf");
        QTest::newRow("single") << "" << kGrey << kBlack;
        QTest::newRow("top half") << "<ESC>#3" << kGrey << kGrey;
        QTest::newRow("bottom half") << "<ESC>#4" << kBlack << kBlack;
    }

    // A glyph whose top half is set: the top line of double height shows the upper half of the
    // line over the whole cell, the bottom line the lower half, both twice as wide.
    void doubleHeightLines()
    {
        QFETCH(QString, lineAttribute);
        QFETCH(QRgb, upperHalf);
        QFETCH(QRgb, lowerHalf);
        UiSession s;
        s.Feed(std::string(kSoftFont) + lineAttribute.toStdString() + "<ESC>( @\"");
        const QImage image = s.Grab();
        const bool doubled = !lineAttribute.isEmpty();
        const QRect cell = s.CellRect(0, 0);
        const QRect shown(cell.topLeft(), QSize(cell.width() * (doubled ? 2 : 1), cell.height()));
        QCOMPARE(At(image, PointIn(shown, 0.5, 0.2)), upperHalf);
        QCOMPARE(At(image, PointIn(shown, 0.5, 0.8)), lowerHalf);
    }

    void caret_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("cursorType");
        QTest::addColumn<int>("cellsFromLeft");   // where the caret is drawn
        QTest::addColumn<bool>("fullCell");
        QTest::newRow("block") << "ab" << 0 << 2 << true;
        QTest::newRow("underline") << "ab" << 1 << 2 << false;
        QTest::newRow("double width") << "<ESC>#6ab" << 0 << 4 << true;
    }

    // The caret inverts the cell under it (or its two bottom pixel rows); on a line of double
    // width its position is doubled while it stays one cell wide.
    void caret()
    {
        QFETCH(QString, host);
        QFETCH(int, cursorType);
        QFETCH(int, cellsFromLeft);
        QFETCH(bool, fullCell);
        UiSession s({{Setting::CursorType, cursorType}, {Setting::CursorBlink, 0}});
        s.Feed(host.toStdString());
        s.view->show();
        s.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        s.view->setFocus();
        QTRY_VERIFY(s.view->hasFocus());
        const QImage image = s.Grab();
        const QSize cell = s.view->CellSize();
        const QRect caret(cellsFromLeft * cell.width(), 0, cell.width(), cell.height());
        QCOMPARE(At(image, caret.bottomLeft()), kWhite);
        QCOMPARE(At(image, caret.topLeft()), fullCell ? kWhite : kBlack);
        QCOMPARE(At(image, caret.bottomLeft() + QPoint(cell.width(), 0)), kBlack);
    }

    // A block of output repaints the rows the terminal reported and the caret's cells, not the
    // whole view.
    void repaintsOnlyReportedRows()
    {
        UiSession s;
        s.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        PaintRecorder painted(s.view->viewport());
        s.Feed("x");   // the first block after a reset reports the whole screen
        QTRY_VERIFY(!painted.region.isEmpty());
        painted.region = QRegion();
        s.Feed("<ESC>[10;5Hy");
        QTRY_VERIFY(!painted.region.isEmpty());
        // Row 9, and the cell the caret left.
        const QRect row(0, s.CellRect(9, 0).top(), s.view->viewport()->width(), s.view->CellSize().height());
        QVERIFY((painted.region - (QRegion(row) + s.CellRect(0, 1))).isEmpty());
        QVERIFY(painted.region.contains(row));
    }

    void fullScreenPaint()
    {
        UiSession s;
        std::string screen = "<ESC>[H";
        for (int row = 0; row < 24; ++row)
            for (int run = 0; run < 8; ++run)
                screen += "<ESC>[" + std::to_string(30 + run) + ";" + std::to_string(40 + (run + row) % 8) +
                          "m0123456789";
        s.Feed(screen);
        s.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QBENCHMARK {
            s.view->viewport()->repaint();
        }
    }
};

QTEST_MAIN(ViewRendering)
#include "tst_viewrendering.moc"
