#include "ui/CChangePasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* Field(QLineEdit::EchoMode mode, const QString& text = {})
{
    auto* edit = new QLineEdit(text);
    edit->setEchoMode(mode);
    edit->setReadOnly(mode == QLineEdit::Normal);
    return edit;
}

} // namespace

CChangePasswordDialog::CChangePasswordDialog(const QString& user, const QString& host, bool retry, QWidget* parent)
    : QDialog(parent), m_old(Field(QLineEdit::Password)), m_new(Field(QLineEdit::Password)),
      m_confirm(Field(QLineEdit::Password))
{
    setWindowTitle(QStringLiteral("Change Password"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8(retry ? kRetryLine : kFirstLine)));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User Name: "), Field(QLineEdit::Normal, user));
    form->addRow(QStringLiteral("Host:"), Field(QLineEdit::Normal, host));
    form->addRow(QStringLiteral("Old Password:"), m_old);
    form->addRow(QStringLiteral("New Password:"), m_new);
    form->addRow(QStringLiteral("Confirm New Password:"), m_confirm);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);   // in the dialog, so that its default button counts
    buttons->addButton(QStringLiteral("Next >>"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_old->setFocus();
}

void CChangePasswordDialog::accept()
{
    if (m_old->text().isEmpty() || m_new->text().isEmpty() || m_confirm->text().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(kAllRequired));
        return;
    }
    if (m_new->text() != m_confirm->text()) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(kNotIdentical));
        return;
    }
    QDialog::accept();
}

PasswordChange CChangePasswordDialog::Change() const
{
    return {m_old->text().toStdString(), m_new->text().toStdString()};
}
