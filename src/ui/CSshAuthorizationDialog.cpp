#include "ui/CSshAuthorizationDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit* MaskedEdit()
{
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* Note(const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setWordWrap(true);
    return label;
}

} // namespace

CSshAuthorizationDialog::CSshAuthorizationDialog(QWidget* parent)
    : QDialog(parent), m_user(new QLineEdit), m_usePassword(new QRadioButton(QStringLiteral("Provide a password:"))),
      m_password(MaskedEdit()), m_passphrase(MaskedEdit())
{
    setWindowTitle(QStringLiteral("SSH Authorization"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Note("Please supply your authorization information for the host to validate your access.\n\n"
                           "First, please input your user name:"));
    auto* user = new QFormLayout;
    user->addRow(QStringLiteral("User Name:"), m_user);
    layout->addLayout(user);
    layout->addWidget(Note("You can use the following authorization method(s):"));

    auto* useKey = new QRadioButton(QStringLiteral("Use public key. "));
    m_usePassword->setChecked(true);
    layout->addWidget(m_usePassword);
    auto* password = new QFormLayout;
    password->addRow(QStringLiteral("Password:"), m_password);
    layout->addLayout(password);
    layout->addWidget(Note("(This password will be encrypted before it's sent out.)"));
    layout->addWidget(useKey);
    auto* passphrase = new QFormLayout;
    passphrase->addRow(QStringLiteral("Password:"), m_passphrase);
    layout->addLayout(passphrase);
    layout->addWidget(Note("(You need to generate your public/private key pair before using this method. Also your "
                           "public key needs to be registered with the host. You also need to provide a password to "
                           "access the key pair stored on your PC:)"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CSshAuthorizationDialog::accept()
{
    if (m_user->text().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(kNoUserName));
        return;
    }
    QDialog::accept();
}

SshLogin CSshAuthorizationDialog::Login() const
{
    const bool usePublicKey = !m_usePassword->isChecked();
    return {m_user->text().toStdString(), usePublicKey,
            (usePublicKey ? m_passphrase : m_password)->text().toStdString()};
}
