/*
 * Builds the terminal view's fonts from a session's settings. It picks the 80- or 132-column font
 * settings, makes a fixed-pitch font at a clamped point size, and measures the character cell that
 * font gives. Choose stores the font, its underlined copy, the cell and the ascent for the
 * accessors to read, so it must run before they mean anything. FittingSize only measures trial
 * fonts and keeps nothing.
 */
#include "ui/CViewFonts.h"

#include "settings/CSettings.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

struct FontSettings {
    int name;
    int size;
    int bold;
};

constexpr FontSettings kFont80{Setting::FontName, Setting::FontSize, Setting::FontBold};
constexpr FontSettings kFont132{Setting::FontName132, Setting::FontSize132, Setting::FontBold132};

const FontSettings& FontInUse(const CSettings& settings)
{
    // The 132-column settings are used only when Columns is exactly 132 and FontUse80 is 0; every
    // other case takes the 80-column settings.
    return settings.GetInt(Setting::Columns) == 132 && settings.GetInt(Setting::FontUse80) == 0 ? kFont132 : kFont80;
}

} // namespace

int CViewFonts::SizeSetting(const CSettings& settings)
{
    return FontInUse(settings).size;
}

QFont CViewFonts::Make(const CSettings& settings, int pointSize)
{
    const FontSettings& use = FontInUse(settings);
    QFont font(QString::fromStdString(settings.GetString(use.name)));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setFixedPitch(true);
    font.setKerning(false);
    // Clamping to 6..32 means a stored size outside that range still builds a font, at the nearest
    // limit.
    font.setPointSize(std::clamp(pointSize, kSmallestSize, kLargestSize));
    font.setBold(settings.GetInt(use.bold) != 0);
    return font;
}

QSize CViewFonts::CellOf(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // The width is the rounded advance of 'M' and the height is rounded up so lines never overlap;
    // an advance of 7.6 and a height of 15.2 give an 8 x 16 cell. Both are at least 1.
    return {std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(QLatin1Char('M'))))),
            std::max(1, static_cast<int>(std::ceil(metrics.height())))};
}

void CViewFonts::Choose(const CSettings& settings)
{
    m_normal = Make(settings, settings.GetInt(SizeSetting(settings)));
    m_cell = CellOf(m_normal);
    // Letter spacing makes every advance exactly one cell wide.
    const qreal advance = QFontMetricsF(m_normal).horizontalAdvance(QLatin1Char('M'));
    // The spacing can be negative: a cell 8 wide from an advance of 8.4 gives -0.4 pixels. The
    // ascent is measured after spacing is set.
    m_normal.setLetterSpacing(QFont::AbsoluteSpacing, m_cell.width() - advance);
    m_ascent = static_cast<int>(std::ceil(QFontMetricsF(m_normal).ascent()));
    m_underlined = m_normal;
    m_underlined.setUnderline(true);
}

int CViewFonts::FittingSize(const CSettings& settings, QSize area, int columns, int lines)
{
    // Each line's share of the height has a floor of 12 pixels: 200 pixels over 25 lines gives 8,
    // raised to 12.
    const int lineHeight = std::max(area.height() / std::max(lines, 1), 12);
    int size = kLargestSize;
    // The first loop steps down from 32 until the cell height fits the share. The second goes on
    // from there until `columns` cells fit the width; 80 columns in 640 pixels needs a cell at
    // most 8 wide. Both loops stop at 6 even if that size does not fit.
    while (size > kSmallestSize && CellOf(Make(settings, size)).height() > lineHeight)
        --size;
    while (size > kSmallestSize && CellOf(Make(settings, size)).width() * columns > area.width())
        --size;
    return size;
}
