#include "ui/CNewHostKeyDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CNewHostKeyDialog::CNewHostKeyDialog(const QString& host, const QString& keyText, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Host Key"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The public key received from the host is not recognized by this workstation.")));
    layout->addWidget(new QLabel(QStringLiteral(
        "The key information is listed below, you can verify it and decide whether to accept it or not:")));
    auto* hostField = new QLineEdit(host);
    hostField->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Host:"), hostField);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Key file content:")));
    auto* key = new QPlainTextEdit(keyText);
    key->setReadOnly(true);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(15);
    key->setFont(font);
    layout->addWidget(key);
    auto* buttons = new QDialogButtonBox(this);   // in the dialog, so that its default button counts
    buttons->addButton(QStringLiteral("Accept"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Don't Accept"), QDialogButtonBox::RejectRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
