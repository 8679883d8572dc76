#include "ui/CFindDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CFindDialog::CFindDialog(const QString& text, bool down, bool matchCase, QWidget* parent)
    : QDialog(parent), m_text(new QLineEdit(text)), m_matchCase(new QCheckBox(QStringLiteral("Match case"))),
      m_down(new QRadioButton(QStringLiteral("Down")))
{
    setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Find what:"), m_text);
    layout->addLayout(form);

    auto* up = new QRadioButton(QStringLiteral("Up"));
    (down ? m_down : up)->setChecked(true);
    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up);
    directionLayout->addWidget(m_down);
    auto* options = new QHBoxLayout;
    m_matchCase->setChecked(matchCase);
    options->addWidget(m_matchCase);
    options->addWidget(direction);
    layout->addLayout(options);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);   // in the dialog, so that its default button counts
    QPushButton* findNext = buttons->addButton(QStringLiteral("Find Next"), QDialogButtonBox::AcceptRole);
    findNext->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CFindDialog::Text() const
{
    return m_text->text();
}

bool CFindDialog::Down() const
{
    return m_down->isChecked();
}

bool CFindDialog::MatchCase() const
{
    return m_matchCase->isChecked();
}
