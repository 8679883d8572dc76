#include "ui/CButtonBar.h"

#include <QLabel>
#include <QToolButton>

CButtonBar::CButtonBar(QWidget* parent) : QToolBar(QStringLiteral("Button Palette"), parent), m_pageLabel(new QLabel)
{
    setObjectName(QStringLiteral("ButtonBar"));
    addAction(QStringLiteral("<"), this, [this] { ShowPage(m_page - 1); });
    addWidget(m_pageLabel);
    addAction(QStringLiteral(">"), this, [this] { ShowPage(m_page + 1); });
    addSeparator();
    for (int slot = 0; slot < kPerPage; ++slot) {
        m_slots[slot] = new QToolButton;
        m_slots[slot]->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(m_slots[slot], &QToolButton::clicked, this, [this, slot] {
            const int button = m_page * kPerPage + slot + 1;
            if (!m_captions[button - 1].isEmpty())
                emit buttonPressed(button);
        });
        addWidget(m_slots[slot]);
    }
    ShowPage(0);
}

void CButtonBar::SetCaptions(const std::array<QString, kButtons>& captions)
{
    m_captions = captions;
    ShowPage(m_page);
}

void CButtonBar::ShowPage(int page)
{
    m_page = (page + kButtons / kPerPage) % (kButtons / kPerPage);
    m_pageLabel->setText(QStringLiteral(" %1-%2 ").arg(m_page * kPerPage + 1).arg((m_page + 1) * kPerPage));
    for (int slot = 0; slot < kPerPage; ++slot) {
        const int index = m_page * kPerPage + slot;
        const bool defined = !m_captions[index].isEmpty();
        m_slots[slot]->setText(defined ? m_captions[index] : QString::number(index + 1));
        m_slots[slot]->setEnabled(defined);
    }
}
