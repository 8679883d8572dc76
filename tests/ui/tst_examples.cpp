// The example session files: the checked-in files are what ExampleSessions.h describes, the
// loopback example echoes what is typed, the Telnet example names the local host.

#include "AppFixture.h"
#include "ExampleSessions.h"

#include "session/CVT420Doc.h"
#include "ui/CVT420View.h"

#include <QFile>
#include <QKeyEvent>
#include <QtTest>

namespace {

QString Example(const char* file)
{
    return QStringLiteral(BRINDLARK_EXAMPLES "/") + QString::fromLatin1(file);
}

std::string Row(CVT420Doc& doc, int row, int length)
{
    const CScreenBuffer::Row cells = doc.Terminal().Screen().ScreenRow(row);
    return std::string(cells.chars, cells.chars + length);
}

void Type(QWidget* view, int key, const QString& text)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view, &event);
}

} // namespace

class Examples : public QObject {
    Q_OBJECT

private slots:
    void filesAreUpToDate()
    {
        for (const ExampleSession& example : ExampleSessions()) {
            QFile file(Example(example.file));
            QVERIFY2(file.open(QIODevice::ReadOnly), example.file);
            QVERIFY2(file.readAll() == QByteArray::fromStdString(ExampleBytes(example)),
                     "regenerate with: make_example_sessions examples");
        }
    }

    void localSessionEchoes()
    {
        AppFixture f;
        f.app->Start({Example("local.ZRN").toStdString()});
        CChildFrame* session = f.Frame().ActiveSession();
        QVERIFY(session);
        QCOMPARE(f.Frame().windowTitle(), QStringLiteral("Local - Secure Brindlark 4.1"));
        Type(&session->View(), Qt::Key_L, QStringLiteral("l"));
        Type(&session->View(), Qt::Key_S, QStringLiteral("s"));
        Type(&session->View(), Qt::Key_Return, QStringLiteral("\r"));
        QTRY_COMPARE(Row(session->Document(), 0, 3), std::string("ls "));
        QTRY_COMPARE(session->Document().Terminal().CursorRow(), 1);
    }

    void telnetSessionNamesTheLocalHost()
    {
        AppFixture f;
        f.app->Start({Example("telnet.ZRN").toStdString()});
        CChildFrame* session = f.Frame().ActiveSession();
        QVERIFY(session);
        const CSettings& settings = session->Document().Settings();
        QCOMPARE(settings.GetInt(Setting::HostType), int(HOST_TELNET));
        QCOMPARE(settings.GetString(Setting::HostName), std::string("127.0.0.1"));
        QCOMPARE(settings.GetInt(Setting::Port), 23);
    }
};

QTEST_MAIN(Examples)
#include "tst_examples.moc"
