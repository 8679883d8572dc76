#pragma once
// What the host is sent for a mouse action while "MouseSupport" is on: with 1, ESC [ M with
// a button byte and the column and row + 33 (movement is not reported); with 2, the DEC
// locator report ESC [ event ; buttons ; row ; column & w.

#include <string>

enum class MouseAction { LeftDown, LeftUp, RightDown, RightUp, Move };

// Buttons held, as the locator report adds them.
enum : int { MOUSE_HELD_RIGHT = 1, MOUSE_HELD_LEFT = 4 };

// The report of `action` at the zero-based page cell (row, column) with `held` buttons held
// after it, for "MouseSupport" `mode`; empty when that mode does not report it.
std::string MouseReport(int mode, MouseAction action, int held, int row, int column);
