#include "ui/CInputBoxDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputBoxDialog::CInputBoxDialog(const QString& title, const QString& prompt, const QString& text, InputStyle style,
                                 QWidget* parent)
    : QDialog(parent), m_edit(new QLineEdit(text))
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt));
    auto* field = new QHBoxLayout;
    field->addWidget(m_edit);
    layout->addLayout(field);
    if (style == InputStyle::Masked)
        m_edit->setEchoMode(QLineEdit::Password);
    if (style == InputStyle::SaveFile || style == InputStyle::OpenFile) {
        auto* browse = new QPushButton(QStringLiteral("..."));
        field->addWidget(browse);
        connect(browse, &QPushButton::clicked, this, [this, style] {
            const QString path = style == InputStyle::SaveFile ? QFileDialog::getSaveFileName(this, windowTitle(), m_edit->text())
                                                               : QFileDialog::getOpenFileName(this, windowTitle(), m_edit->text());
            if (!path.isEmpty())
                m_edit->setText(path);
        });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CInputBoxDialog::Text() const
{
    return m_edit->text();
}
