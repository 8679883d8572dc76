// The "File Transfer Status" window, told of a transfer from another thread as the transfer's
// thread tells it: it shows the file, the bytes and then "Finished", closes at the end, stays
// with "Error!", shows nothing after "Aborting ...", and its "Abort Transfer" runs the cancel.

#include "ui/CTransferStatusDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <thread>

class TransferStatus : public QObject {
    Q_OBJECT

private slots:
    void reports_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<bool>("shownAtEnd");
        QTest::newRow("finished") << QStringList{"Finished"} << "Finished" << false;
        QTest::newRow("error") << QStringList{"Error!"} << "Error!" << true;
        QTest::newRow("aborting") << QStringList{"Aborting ...", "Finished"} << "Aborting ..." << false;
    }

    void reports()
    {
        QFETCH(QStringList, statuses);
        QFETCH(QString, bytes);
        QFETCH(bool, shownAtEnd);
        CTransferStatusDialog window([] {});
        std::thread transfer([&] {
            window.TransferBegun(false);
            window.FileBegun("/some/folder/a.bin", 2048);
            window.Progress(1024);
        });
        transfer.join();
        QCoreApplication::processEvents();
        QVERIFY(window.isVisible());
        QCOMPARE(window.FileText(), QString("a.bin"));
        QCOMPARE(window.BytesText(), QString("1024"));
        QCOMPARE(window.findChild<QProgressBar*>()->value(), 500);

        std::thread ending([&] {
            for (const QString& status : statuses)
                window.Status(status.toStdString());
            window.Progress(2048);
            window.TransferEnded(ZModemResult::Completed, {});
        });
        ending.join();
        QCoreApplication::processEvents();
        QCOMPARE(window.BytesText(), bytes);
        QCOMPARE(window.isVisible(), shownAtEnd);
    }

    void abortRunsTheCancel()
    {
        int cancels = 0;
        CTransferStatusDialog window([&] { ++cancels; });
        auto* button = window.findChild<QPushButton*>();
        QCOMPARE(button->text(), QString("Abort Transfer"));
        button->click();
        QCOMPARE(cancels, 1);
    }
};

QTEST_MAIN(TransferStatus)
#include "tst_transferstatus.moc"
