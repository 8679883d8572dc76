/*
 * A field page stacks a form of bound fields above a closing stretch in one column. Loading,
 * checking and saving go straight to the field group, which reads and writes the shared working
 * settings.
 */
#include "ui/CSettingsPage.h"

#include <QFormLayout>
#include <QVBoxLayout>

void ChainTabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

CFieldPage::CFieldPage(SettingsWork& work, std::span<const SettingField> fields, QWidget* parent)
    : CSettingsPage(work, parent), m_column(new QVBoxLayout(this)), m_form(new QFormLayout),
      m_fields(fields, m_form)
{
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_column->addLayout(m_form);
    m_column->addStretch();
}

void CFieldPage::Load()
{
    m_fields.Load(m_work.settings);
}

QString CFieldPage::Check()
{
    return m_fields.Check();
}

void CFieldPage::Save()
{
    m_fields.Save(m_work.settings);
}

void CFieldPage::AddBelow(QWidget* widget)
{
    // The constructor adds the stretch last, so it is always the column's final item; inserting at
    // count() - 1 keeps each added control above it, in the order added.
    m_column->insertWidget(m_column->count() - 1, widget);
}
