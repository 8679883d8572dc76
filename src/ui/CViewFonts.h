#pragma once
// The terminal view's fonts: the 80-column font, or the 132-column one when "Columns" is 132
// and "FontUse80" is 0, with an underlined variant, and the character cell they give. Every
// character advances by exactly one cell, so runs of text line up with the cell grid.

#include <QFont>
#include <QSize>

class CSettings;

class CViewFonts {
public:
    static constexpr int kSmallestSize = 6;
    static constexpr int kLargestSize = 32;

    // The setting that holds the point size of the font in use ("FontSize" or "FontSize132").
    static int SizeSetting(const CSettings& settings);

    // Builds the fonts the settings ask for.
    void Choose(const CSettings& settings);

    const QFont& Font(bool underline) const { return underline ? m_underlined : m_normal; }
    int CellWidth() const { return m_cell.width(); }
    int CellHeight() const { return m_cell.height(); }
    int Ascent() const { return m_ascent; }

    // With "FitFont": the point size at which `columns` cells fit `area`'s width, from the
    // size whose cell height gives each of `lines` lines its share of the height (at least 12
    // pixels) down to 6 points.
    static int FittingSize(const CSettings& settings, QSize area, int columns, int lines);

private:
    static QFont Make(const CSettings& settings, int pointSize);
    static QSize CellOf(const QFont& font);

    QFont m_normal;
    QFont m_underlined;
    QSize m_cell{8, 16};
    int m_ascent = 12;
};
