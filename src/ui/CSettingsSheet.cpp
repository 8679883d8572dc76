#include "ui/CSettingsSheet.h"

#include "platform/IUserPrompt.h"
#include "ui/CPageColors.h"
#include "ui/CPageKeymap.h"
#include "ui/CSettingsPages.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

CSettingsSheet::CSettingsSheet(SettingsWork& work, QWidget* parent)
    : QDialog(parent), m_work(work), m_tabs(new QTabWidget)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    // Every tab stays in sight: the sheet is as wide as its tabs.
    m_tabs->setUsesScrollButtons(false);
    AddPage(new CPageGeneral(work), "General");
    AddPage(new CPageIntl(work), "International");
    AddPage(new CPageTerminal(work), "Terminal");
    AddPage(new CPageDisplay(work), "Display");
    AddPage(new CPageKeyboard(work), "Keyboard");
    AddPage(new CPageKeymap(work), "Key Map");
    AddPage(new CPagePrint(work), "Print");
    AddPage(new CPageColorMap(work), "Color Map");
    AddPage(new CPagePalette(work), "Palette");
    if (work.session)
        AddPage(new CPageTrans(work), "Communication");
    AddPage(new CPageButtons(work), "Buttons");
    AddPage(new CPageXfer(work), "File Transfer");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsSheet::reject);
    LoadPages();
}

void CSettingsSheet::AddPage(CSettingsPage* page, const char* title)
{
    m_tabs->addTab(page, QString::fromLatin1(title));
    m_pages.push_back(page);
    connect(page, &CSettingsPage::workReplaced, this, &CSettingsSheet::LoadPages);
}

void CSettingsSheet::LoadPages()
{
    for (CSettingsPage* page : m_pages)
        page->Load();
}

void CSettingsSheet::accept()
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const QString message = m_pages[i]->Check();
        if (!message.isEmpty()) {
            m_tabs->setCurrentIndex(static_cast<int>(i));
            m_work.prompt.Message(message.toStdString(), PromptButtons::Ok, PromptAnswer::Ok);
            return;
        }
    }
    for (CSettingsPage* page : m_pages)
        page->Save();
    QDialog::accept();
}
