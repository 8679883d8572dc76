#pragma once
// The view's text selection in global lines: the anchor where the button went down, the
// moving end under the pointer, and the normalised start and end (both included) or none.
// A stream selection runs from the earlier end to the cell before the later one; a rectangle
// spans both ends' lines and columns.

#include <compare>
#include <string>
#include <utility>

class CScreenBuffer;

struct CellPos {
    int line = 0;
    int column = 0;
    auto operator<=>(const CellPos&) const = default;
};

class CSelection {
public:
    // Starts a selection at `at`: nothing is selected until the pointer moves.
    void Begin(CellPos at, bool rectangle);
    // The pointer is over `at` (a column below 0 counts as 0).
    void MoveTo(CellPos at);
    // The button went up.
    void Finish() { m_selecting = false; }
    void Clear();
    // A finished stream selection of start..end, both included.
    void Select(CellPos start, CellPos end);

    bool Selecting() const { return m_selecting; }
    bool Empty() const { return m_empty; }
    bool Rectangle() const { return m_rectangle; }
    CellPos Start() const { return m_start; }
    CellPos End() const { return m_end; }

    // The selected columns of `line`, limited to 0..columns-1; first > second when none.
    std::pair<int, int> ColumnsOn(int line, int columns) const;

    // The selected text: rectangle mode takes the selected columns of every line, stream mode
    // the first line from its start column, the last up to its end column and the lines
    // between whole; stream mode without `copySpace` drops each line's trailing spaces.
    // Lines are joined by CR LF.
    std::u16string Text(const CScreenBuffer& screen, int columns, bool copySpace) const;

private:
    void Normalise();

    CellPos m_anchor;
    CellPos m_moving;
    CellPos m_start;
    CellPos m_end;
    bool m_empty = true;
    bool m_rectangle = false;
    bool m_selecting = false;
};
