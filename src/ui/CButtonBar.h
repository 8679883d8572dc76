#pragma once
// The button bar: the 32 user buttons, eight at a time, with buttons that turn the pages.

#include <QToolBar>

#include <array>

class QLabel;
class QToolButton;

class CButtonBar : public QToolBar {
    Q_OBJECT
public:
    static constexpr int kButtons = 32;
    static constexpr int kPerPage = 8;

    explicit CButtonBar(QWidget* parent = nullptr);

    // Button i (1..32) shows caption i-1; a button without caption shows its number and
    // does nothing.
    void SetCaptions(const std::array<QString, kButtons>& captions);
    int Page() const { return m_page; }
    void ShowPage(int page);
    // The caption button `slot` (0..7) of the page shows.
    QToolButton* Slot(int slot) const { return m_slots[slot]; }

signals:
    void buttonPressed(int button);

private:
    std::array<QToolButton*, kPerPage> m_slots{};
    std::array<QString, kButtons> m_captions;
    QLabel* m_pageLabel;
    int m_page = 0;
};
