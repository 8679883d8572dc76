// Find and find next: downwards from after the selection (or the top of the view), upwards
// from before it (or the last visible line), match case, and "Text not found." leaving the
// selection where it was.

#include "UiSession.h"

#include <QtTest>

namespace {

constexpr const char* kScreen = "find me here<CR><LF>nothing<CR><LF>and Find me again";
const std::string kNotFound = std::string("message: ") + CVT420View::kTextNotFound;

// "line,first-last" of the selection, or "none".
QString Described(const CSelection& selection)
{
    if (selection.Empty())
        return QStringLiteral("none");
    return QStringLiteral("%1,%2-%3").arg(selection.Start().line).arg(selection.Start().column).arg(selection.End().column);
}

} // namespace

class ViewFind : public QObject {
    Q_OBJECT

private slots:
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("steps");         // d: find downwards, u: upwards, n: find next
        QTest::addColumn<QStringList>("selections"); // after each step; "!" when not found
        QTest::newRow("down, then next")
            << "find" << false << "dnn" << QStringList{"0,0-3", "2,4-7", "! 2,4-7"};
        QTest::newRow("up from the last visible line") << "me" << false << "uu" << QStringList{"2,9-10", "0,5-6"};
        QTest::newRow("up from the top line") << "find" << false << "du" << QStringList{"0,0-3", "! 0,0-3"};
        QTest::newRow("match case") << "Find" << true << "du" << QStringList{"2,4-7", "! 2,4-7"};
        QTest::newRow("ignoring case") << "FIND" << false << "dd" << QStringList{"0,0-3", "2,4-7"};
        QTest::newRow("nowhere") << "absent" << false << "d" << QStringList{"! none"};
    }

    void find()
    {
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(QString, steps);
        QFETCH(QStringList, selections);
        UiSession s;
        s.Feed(kScreen);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const size_t messages = s.prompt.Shown().size();
            if (steps[i] == QLatin1Char('n'))
                s.view->FindNext();
            else
                s.view->Find(text, steps[i] == QLatin1Char('d'), matchCase);
            const bool notFound = s.prompt.Shown().size() > messages;
            if (notFound)
                QCOMPARE(s.prompt.Shown().back(), kNotFound);
            QCOMPARE((notFound ? QStringLiteral("! ") : QString()) + Described(s.view->Selection()), selections[i]);
        }
    }

    // A match in history scrolls the view to it.
    void matchIsScrolledIntoView()
    {
        UiSession s;
        std::string host = "needle<CR><LF>";
        for (int i = 0; i < 40; ++i)
            host += "hay<CR><LF>";
        s.Feed(host);
        QVERIFY(s.view->FirstVisibleLine() > 0);
        s.view->Find(QStringLiteral("needle"), false, true);
        QCOMPARE(Described(s.view->Selection()), QStringLiteral("0,0-5"));
        QCOMPARE(s.view->FirstVisibleLine(), 0);
    }
};

QTEST_MAIN(ViewFind)
#include "tst_viewfind.moc"
