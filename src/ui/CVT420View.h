#pragma once
// The terminal view: shows one session's screen buffer (the visible part of history, page
// and status line) in the session's fonts and colours, keeps the caret on the cursor,
// scrolls, selects, copies, pastes and finds text, reports mouse actions to the host when
// "MouseSupport" is on, passes keys to the keyboard encoder and keeps the window title.
//
// The view runs on the UI thread. The document's notifications arrive there posted (the I/O
// thread goes on reading); they only invalidate rows and move the caret. The terminal and
// the settings belong to the session's state lock, which the view holds whenever it reads
// them: for each question it asks, and while it copies what a frame paints. It paints the
// copy with the lock released, so that painting never holds the connection back, and it
// never runs a dialog or a command with the lock held (a key's menu command or script runs
// after the key). Repainting never waits for the lock: while the connection holds it, the
// view paints what it copied last and repaints, scrolls or lays out a moment later.

#include "platform/CStateLock.h"
#include "session/IDocView.h"
#include "settings/CSettings.h"
#include "terminal/CScreenBuffer.h"
#include "terminal/CSoftFont.h"
#include "terminal/CKeyboard.h"
#include "terminal/IKeyboardHost.h"
#include "ui/CSelection.h"
#include "ui/CViewFonts.h"
#include "ui/MouseReport.h"
#include "ui/QtKeyTable.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CVT420Doc;
class CLinePainter;
class IUserPrompt;
class QMenu;

class CVT420View : public QAbstractScrollArea, public IDocView, private IKeyboardHost {
    Q_OBJECT
public:
    static constexpr const char* kTextNotFound = "Text not found.";
    static constexpr const char* kCannotCopy = "Cannot open clipboard. Copying aborted.";
    static constexpr const char* kCannotPaste = "Cannot open clipboard. Pasting aborted.";
    static constexpr const char* kOutOfMemory = "Out of memory.";
    static constexpr const char* kDisconnected = " - Disconnected";

    CVT420View(CVT420Doc& doc, IUserPrompt& prompt, QWidget* parent = nullptr);
    ~CVT420View() override;

    // "<Title setting, or the connection's name> - Secure Brindlark 4.1", and " - Disconnected"
    // while the connection has ended.
    QString WindowTitle() const;

    // The menu shown for the right button while mouse reporting is off.
    void SetContextMenu(QMenu* menu) { m_contextMenu = menu; }
    // Carries out a menu command by its path ("Window: Hold Screen") for the key map.
    void SetMenuCommandHandler(std::function<void(std::string_view)> handler) { m_menuCommand = std::move(handler); }

    // User operations.
    void SelectAll();
    void Copy();
    void Paste();
    // Searches for `text` downwards or upwards from the selection (or the visible lines) and
    // selects the match; "Text not found." otherwise. Find next repeats the last search.
    void Find(const QString& text, bool down, bool matchCase);
    void FindNext();
    bool CanFindNext() const { return !m_findText.isEmpty(); }
    const QString& FindText() const { return m_findText; }
    bool FindDown() const { return m_findDown; }
    bool FindMatchCase() const { return m_findMatchCase; }
    // Changes the font size by `step` points; sizes outside 6..32 are ignored.
    void ChangeFontSize(int step);

    const CSelection& Selection() const { return m_selection; }
    // The lock keys' states as the view last saw them in key events.
    bool CapsLock() const { return m_capsLock; }
    bool NumLock() const { return m_keyboard.NumLockState(); }
    int FirstVisibleLine() const;
    int FirstVisibleColumn() const;
    // The global line count: history, page and (with "StatusLine" 1) the status line.
    int LineCount() const;
    QSize CellSize() const { return {m_fonts.CellWidth(), m_fonts.CellHeight()}; }
    QSize sizeHint() const override;

    // IDocView
    void HistoryChanged() override;
    void RepaintRows(int first, int last) override;
    void UpdateCursor() override;
    void WarningBell() override;
    void SettingsChanged(uint32_t changeFlags) override;
    void ConnectionState(TransportState state) override;
    void TitleChanged() override;

signals:
    void titleChanged();
    // "AutoClose": the connection has ended and the session's window should close.
    void closeRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // IKeyboardHost
    void Send(std::string_view bytes) override;
    void RunMenuCommand(std::string_view path) override;
    void RunScript(std::string_view text) override;
    void RunScriptFile(std::string_view path) override;
    void Beep() override;

    int Value(int number) const;
    int Columns() const;
    int ScreenLines() const;
    int VisibleRows() const;
    int VisibleColumns() const;
    void FitFontToWindow();
    void ApplyFonts();
    void RefitFonts();
    void Layout();
    void ScrollTo(int line, int column);
    void ScrollIntoView(CellPos cell);
    void InvalidateLines(int first, int last);
    // The caret's rectangle in the viewport; empty while the caret does not exist.
    QRect CaretRect() const;
    void InvalidateCaret();
    void RestartCaretTimer();

    // What one frame paints, copied from the session with its state lock held.
    struct FrameLine {
        uint16_t lineAttribute = 0;
        std::array<uint16_t, CScreenBuffer::kWidth> chars{};
        std::array<uint16_t, CScreenBuffer::kWidth> attrs{};
    };
    struct Frame {
        CSettings settings;
        CSoftFont softFont;
        int firstLine = 0;   // the global line number of lines[0]
        int lineCount = 0;
        std::vector<FrameLine> lines;
        QRect caret;
    };
    // Copies global lines first..last (those that exist) and the caret into m_frame; with the
    // state lock held.
    void CopyFrame(int first, int last);
    // The columns of the copied frame.
    int FrameColumns() const;
    void PaintLine(QPainter& painter, const CLinePainter& lines, const FrameLine& line, int globalLine, int y);
    // What a notification or a paint left to do because the connection held the state lock.
    enum Retry : unsigned { RETRY_FONTS = 1, RETRY_SETTINGS = 2, RETRY_LAYOUT = 4, RETRY_CURSOR = 8, RETRY_PAINT = 16 };
    std::unique_lock<CStateLock> LockForRepaint(unsigned retry);
    void RetryLater(unsigned what);
    void RunRetries();
    void PaintCaret(QPainter& painter);

    CellPos CellAt(QPointF position) const;
    bool ReportsMouse() const;
    void ReportMouse(MouseAction action, CellPos cell, Qt::MouseButtons held);
    void BeginSelection(CellPos cell, bool rectangle);
    void ExtendSelection(CellPos cell);
    void ChangeSelection(const std::function<void()>& change);
    void AutoScrollStep();
    std::optional<CellPos> Search(const std::u16string& pattern) const;
    std::u16string SelectedText() const;

    void EncodeKey(const QKeyEvent& event);
    void TrackLockStates(const QKeyEvent& event, const VirtualKeyPress& key, bool keypad);

    CVT420Doc& m_doc;
    IUserPrompt& m_prompt;
    CKeyboard m_keyboard;
    CViewFonts m_fonts;
    CSelection m_selection;
    QImage m_lineImage;   // one line of 132 cells, for lines of double width or height
    Frame m_frame;
    QRect m_paintedCaret;
    QTimer m_blinkTimer;
    QTimer m_caretTimer;
    QTimer m_autoScrollTimer;
    QTimer m_retryTimer;
    unsigned m_retries = 0;
    uint32_t m_retrySettings = 0;   // the change flags of a SettingsChanged to retry
    QMenu* m_contextMenu = nullptr;
    std::function<void(std::string_view)> m_menuCommand;
    QString m_findText;
    bool m_findDown = true;
    bool m_findMatchCase = false;
    bool m_blinkOn = true;
    bool m_caretOn = true;
    bool m_capsLock = false;
    bool m_disconnected = false;
    bool m_inLayout = false;
    CellPos m_lastMouseCell{-1, -1};
    std::string* m_typed = nullptr;   // what the key being encoded types, sent after it
};
