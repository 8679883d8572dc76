#pragma once
// "Brindlark Settings": the property sheet over a working copy of a session's settings and
// key map (or of the default template's). Its pages come in a fixed order; "Communication"
// only when a session is edited. OK checks every page, showing the first refusal on its
// page, and only when all accept copies every page back into the working copies. The key
// map page and a template chosen on the General page change the working copies at once, so
// the caller hands the sheet copies and keeps them only after OK. UI thread.

#include "ui/CSettingsPage.h"

#include <QDialog>

#include <vector>

class QTabWidget;

class CSettingsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Brindlark Settings";

    explicit CSettingsSheet(SettingsWork& work, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_tabs; }
    const std::vector<CSettingsPage*>& Pages() const { return m_pages; }
    template <class Page> Page* FindPage() const
    {
        for (CSettingsPage* page : m_pages)
            if (auto* found = qobject_cast<Page*>(page))
                return found;
        return nullptr;
    }

    void accept() override;

private:
    void AddPage(CSettingsPage* page, const char* title);
    void LoadPages();

    SettingsWork& m_work;
    QTabWidget* m_tabs;
    std::vector<CSettingsPage*> m_pages;
};
