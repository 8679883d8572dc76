/*
 * Works out an attribute word's palette colours and its shown underline and blink, and packs a
 * palette entry into RGB.
 */
#include "ui/CellLook.h"

#include "settings/CSettings.h"
#include "terminal/CScreenBuffer.h"

CellLook CellLook::Of(uint16_t attr, const CSettings& settings)
{
    // The low four bits pick one of 16 entries in each per-attribute setting table.
    const int k = attr & 0x0F;
    if (settings.GetBytes(Setting::Mapped)[k] != 0) {
        const bool shown = settings.GetBytes(Setting::DisplayAttr)[k] != 0;
        return {settings.GetBytes(Setting::ForeColor)[k] & 0x0F, settings.GetBytes(Setting::BackColor)[k] & 0x0F,
                shown && (attr & ATTR_UNDERLINE) != 0, shown && (attr & ATTR_BLINK) != 0};
    }
    return {(attr & ATTR_FG_MASK) >> 8, (attr & ATTR_BG_MASK) >> 12, (attr & ATTR_UNDERLINE) != 0,
            (attr & ATTR_BLINK) != 0};
}

uint32_t PaletteRgb(const CSettings& settings, int index)
{
    // Each entry is four bytes wide. Masking the index to 0..15 keeps it within the 16 entries.
    const uint8_t* entry = settings.GetBytes(Setting::Palette) + 4 * (index & 0x0F);
    return (uint32_t{entry[0]} << 16) | (uint32_t{entry[1]} << 8) | entry[2];
}
