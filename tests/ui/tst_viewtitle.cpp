// The window title: the "Title" setting or the connection's name, " - Disconnected" after
// the connection ended (removed on reconnect), and closing instead with "AutoClose".

#include "UiSession.h"

#include "settings/CSettings.h"
#include "ui/CDispatcherPump.h"

#include <QSignalSpy>
#include <QtTest>

class ViewTitle : public QObject {
    Q_OBJECT

private slots:
    void title_data()
    {
        QTest::addColumn<QString>("titleSetting");
        QTest::addColumn<QString>("title");
        QTest::newRow("connection name") << "" << "Echo - Secure Brindlark 4.1";
        QTest::newRow("Title setting") << "Local" << "Local - Secure Brindlark 4.1";
    }

    void title()
    {
        QFETCH(QString, titleSetting);
        QFETCH(QString, title);
        UiSession s({{Setting::AutoClose, 0}});
        s.doc.Settings().SetString(Setting::Title, titleSetting.toStdString());
        QCOMPARE(s.view->WindowTitle(), title);
        s.view->ConnectionState(TransportState::Closed);
        QCOMPARE(s.view->WindowTitle(), title + " - Disconnected");
        s.view->ConnectionState(TransportState::Connecting);
        QCOMPARE(s.view->WindowTitle(), title);
    }

    // The title follows a settings change made as the settings dialog makes it.
    void titleSettingChange()
    {
        UiSession s;
        QSignalSpy changed(s.view.get(), &CVT420View::titleChanged);
        CSettings edited;
        edited.CopyFrom(s.doc.Settings());
        edited.SetString(Setting::Title, "Renamed");
        s.doc.ApplySettingsFrom(edited);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(s.view->WindowTitle(), QStringLiteral("Renamed - Secure Brindlark 4.1"));
    }

    void autoClose_data()
    {
        QTest::addColumn<int>("autoClose");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("title");
        QTest::newRow("AutoClose 1") << 1 << true << "Echo - Secure Brindlark 4.1";
        QTest::newRow("AutoClose 0") << 0 << false << "Echo - Secure Brindlark 4.1 - Disconnected";
    }

    // The real way: the loopback line runs and is then stopped; its end reaches the view
    // through the main loop.
    void autoClose()
    {
        QFETCH(int, autoClose);
        QFETCH(bool, closes);
        QFETCH(QString, title);
        UiSession s({{Setting::AutoClose, autoClose}});
        CDispatcherPump pump(s.ui);
        QSignalSpy closeRequested(s.view.get(), &CVT420View::closeRequested);
        QVERIFY(s.doc.Reconnect());
        QVERIFY(s.doc.Disconnect(false));
        QTRY_VERIFY(!closeRequested.isEmpty() || s.view->WindowTitle().endsWith(QStringLiteral(" - Disconnected")));
        QCOMPARE(closeRequested.count(), closes ? 1 : 0);
        QCOMPARE(s.view->WindowTitle(), title);
    }
};

QTEST_MAIN(ViewTitle)
#include "tst_viewtitle.moc"
