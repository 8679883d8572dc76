#include "ui/CChatLine.h"

#include <QLineEdit>
#include <QPushButton>

CChatLine::CChatLine(QWidget* parent)
    : QToolBar(QStringLiteral("Chat Line"), parent), m_edit(new QLineEdit), m_send(new QPushButton(QStringLiteral("Send")))
{
    setObjectName(QStringLiteral("ChatLine"));
    // The button never takes the focus, so that it can tell whether the field had it.
    m_send->setFocusPolicy(Qt::NoFocus);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addWidget(m_edit);
    addWidget(m_send);
    connect(m_send, &QPushButton::clicked, this, &CChatLine::OnSend);
    connect(m_edit, &QLineEdit::returnPressed, this, &CChatLine::OnSend);
}

void CChatLine::OnSend()
{
    if (!m_edit->hasFocus()) {
        m_edit->setFocus();
        return;
    }
    emit send(m_edit->text());
    m_edit->clear();
}
