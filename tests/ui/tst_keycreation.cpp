// "Public Key/Private Key Creation": OK with a field left empty or the password typed two
// different ways says what is wrong and keeps the dialog open; complete fields close it with
// the typed user and password, and the typing has stirred the seed pool; the key type is a
// choice of the SSH2 types, ed25519 by default.

#include "platform/CScriptedPrompt.h"
#include "ui/CKeyCreationDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>

class KeyCreation : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheUserInItsFocusedField()
    {
        CScriptedPrompt prompt;
        CKeyCreationDialog dialog(QStringLiteral("alice"), prompt);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
        QCOMPARE(fields.size(), 3);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Public Key/Private Key Creation"));
        QCOMPARE(fields[0]->text(), QStringLiteral("alice"));
        QCOMPARE(dialog.focusWidget(), fields[0]);
        QCOMPARE(fields[1]->echoMode(), QLineEdit::Password);
        QCOMPARE(fields[2]->echoMode(), QLineEdit::Password);
    }

    void checksTheFieldsOnOk_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("retype");
        QTest::addColumn<QString>("message");   // empty: accepted
        const QString allRequired = QString::fromUtf8(CKeyCreationDialog::kAllRequired);
        QTest::newRow("complete") << "alice" << "secret" << "secret" << "";
        QTest::newRow("no user") << "" << "secret" << "secret" << allRequired;
        QTest::newRow("no password") << "alice" << "" << "secret" << allRequired;
        QTest::newRow("no retype") << "alice" << "secret" << "" << allRequired;
        QTest::newRow("retype differs") << "alice" << "secret" << "Secret"
                                        << QString::fromUtf8(CKeyCreationDialog::kNotIdentical);
    }

    void checksTheFieldsOnOk()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, retype);
        QFETCH(QString, message);
        CScriptedPrompt prompt;
        CKeyCreationDialog dialog(QString(), prompt);
        dialog.show();
        const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
        QTest::keyClicks(fields[0], user);
        QTest::keyClicks(fields[1], password);
        QTest::keyClicks(fields[2], retype);
        dialog.accept();
        if (!message.isEmpty()) {
            QCOMPARE(prompt.Shown(), std::vector<std::string>{"message: " + message.toStdString()});
            QVERIFY(dialog.isVisible());
            return;
        }
        QVERIFY(prompt.Shown().empty());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const KeyPairRequest request = dialog.Request();
        QCOMPARE(request.user, user.toStdString());
        QCOMPARE(request.passphrase, password.toStdString());
        QCOMPARE(request.keyType, std::string("ed25519"));
        QVERIFY(std::any_of(request.seed.begin(), request.seed.end(), [](uint8_t b) { return b != 0; }));
    }

    // The SSH2 key types, ed25519 first and chosen; an SSH1 dialog shows no choice and keeps
    // the default.
    void offersTheKeyTypes()
    {
        CScriptedPrompt prompt;
        CKeyCreationDialog dialog(QStringLiteral("alice"), prompt);
        dialog.show();
        QComboBox* type = dialog.findChild<QComboBox*>();
        QVERIFY(type && type->isVisible());
        QStringList labels;
        for (int i = 0; i < type->count(); ++i)
            labels << type->itemText(i);
        QCOMPARE(labels, (QStringList{"Ed25519", "RSA 3072", "DSA 1024"}));
        QCOMPARE(type->currentIndex(), 0);
        type->setCurrentIndex(1);
        QCOMPARE(dialog.Request().keyType, std::string("rsa"));

        CKeyCreationDialog ssh1(QStringLiteral("alice"), prompt, nullptr, false);
        ssh1.show();
        QVERIFY(!ssh1.findChild<QComboBox*>()->isVisible());
        QCOMPARE(ssh1.Request().keyType, std::string("ed25519"));
    }
};

QTEST_MAIN(KeyCreation)
#include "tst_keycreation.moc"
