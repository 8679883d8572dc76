#pragma once
// How an attribute word looks under a session's colour settings: which palette entries give
// its text and background, and whether its underline and blink are shown.

#include <cstdint>

class CSettings;

struct CellLook {
    int foreground = 7;   // palette indexes 0..15
    int background = 0;
    bool underline = false;
    bool blink = false;

    // With "Mapped" byte k set (k: the bold, underline, blink and reverse bits), the colours
    // come from "ForeColor" and "BackColor" byte k and underline and blink show only when
    // "DisplayAttr" byte k is set; otherwise from the attribute's colour fields.
    static CellLook Of(uint16_t attr, const CSettings& settings);
};

// Palette entry `index` of "Palette" (red, green, blue, 0 per entry) as 0x00RRGGBB.
uint32_t PaletteRgb(const CSettings& settings, int index);
