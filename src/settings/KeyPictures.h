#pragma once
// The key rectangles of the two keyboard pictures the program draws: the PC keyboard of
// layout 0 ("U.S. 101 Key", 101 keys named by virtual-key code) and the VT keyboard (109
// rectangles named by VT key number; Return has two). Both are searched from the last
// rectangle to the first for the key under a point.

#include <span>

struct KeyRect {
    int left, top, width, height;
    int key;   // virtual-key code or VT key number
};

// The key under (x, y): the last rectangle with x >= left, y >= top, x - left <= width and
// y - top <= height; 0 when there is none.
int KeyAt(std::span<const KeyRect> rects, int x, int y);
// The last rectangle of `key`, or nullptr.
const KeyRect* RectOfKey(std::span<const KeyRect> rects, int key);

// Layout 0 in a picture of kLayout0Width x kLayout0Height pixels.
inline constexpr int kLayout0Width = 460;
inline constexpr int kLayout0Height = 130;
std::span<const KeyRect> Layout0Rects();

// The VT keyboard in a picture of 480 x 130 pixels.
inline constexpr int kVtKeyboardWidth = 480;
inline constexpr int kVtKeyboardHeight = 130;
std::span<const KeyRect> VtKeyboardRects();

// Every VT key but the modifiers (Ctrl, the Shifts, Caps Lock, the Composes, the Alts) can
// be the target of a key mapping.
bool IsMappableVtKey(int key);
