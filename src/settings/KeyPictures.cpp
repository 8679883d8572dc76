#include "settings/KeyPictures.h"

#include "settings/KeyLayout.h"
#include "settings/VTKeys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// A run of keys of one width on one row, left to right from `x`. Positions and widths are
// in quarters of a key (5 pixels); `rows` is the height in rows (the tall keypad keys).
struct KeyRun {
    int row;
    int x;
    int width;
    std::array<uint8_t, 14> keys;   // ended by 0 when shorter
    int rows = 1;
};

constexpr int kQuarter = 5;
constexpr int kRowHeight = 20;
constexpr int kMainTop = 30;   // the rows below the function keys start here

int RowTop(int row)
{
    return row == 0 ? 0 : kMainTop + (row - 1) * kRowHeight;
}

std::vector<KeyRect> Unfold(std::span<const KeyRun> runs)
{
    std::vector<KeyRect> rects;
    for (const KeyRun& run : runs) {
        int x = run.x;
        for (uint8_t key : run.keys) {
            if (key == 0)
                break;
            rects.push_back({x * kQuarter, RowTop(run.row), run.width * kQuarter - 1, run.rows * kRowHeight - 1, key});
            x += run.width;
        }
    }
    return rects;
}

// Layout 0: the main block (60 quarters), the editing keys from 62, the keypad from 76.
constexpr KeyRun kLayout0Runs[] = {
    {0, 0, 4, {27}},
    {0, 8, 4, {112, 113, 114, 115}},
    {0, 26, 4, {116, 117, 118, 119}},
    {0, 44, 4, {120, 121, 122, 123}},
    {0, 62, 4, {44, 145, 19}},
    {1, 0, 4, {192, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 189, 187}},
    {1, 52, 8, {VK_BACK}},
    {1, 62, 4, {VK_INSERT, VK_HOME, VK_PRIOR}},
    {1, 76, 4, {VK_NUMLOCK, VK_DIVIDE, VK_MULTIPLY, VK_SUBTRACT}},
    {2, 0, 6, {VK_TAB}},
    {2, 6, 4, {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 219, 221}},
    {2, 54, 6, {220}},
    {2, 62, 4, {VK_DELETE, VK_END, VK_NEXT}},
    {2, 76, 4, {103, 104, 105}},
    {2, 88, 4, {VK_ADD}, 2},
    {3, 0, 7, {20}},
    {3, 7, 4, {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 186, 222}},
    {3, 51, 9, {VK_RETURN}},
    {3, 76, 4, {100, 101, 102}},
    {4, 0, 9, {16}},
    {4, 9, 4, {'Z', 'X', 'C', 'V', 'B', 'N', 'M', 188, 190, 191}},
    {4, 49, 11, {16}},
    {4, 66, 4, {VK_UP}},
    {4, 76, 4, {97, 98, 99}},
    {4, 88, 4, {VK_NUMPAD_ENTER}, 2},
    {5, 0, 6, {17, 18}},
    {5, 12, 36, {32}},
    {5, 48, 6, {18, 17}},
    {5, 62, 4, {VK_LEFT, VK_DOWN, VK_RIGHT}},
    {5, 76, 8, {VK_NUMPAD0}},
    {5, 84, 4, {VK_DECIMAL}},
};

// The VT keyboard: the main block (60 quarters), the editing keys from 62, the keypad
// from 76. Return is an upper and a lower rectangle.
constexpr KeyRun kVtRuns[] = {
    {0, 0, 4, {1, 2, 3, 4, 5}},
    {0, 22, 4, {6, 7, 8, 9, 10}},
    {0, 44, 4, {11, 12, 13, 14}},
    {0, 62, 4, {15}},
    {0, 66, 8, {16}},
    {0, 76, 4, {17, 18, 19, 20}},
    {1, 0, 4, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33}},
    {1, 52, 8, {VT_BACKSPACE}},
    {1, 62, 4, {VT_FIND, VT_INSERT, VT_REMOVE}},
    {1, 76, 4, {VT_PF1, VT_PF2, VT_PF3, VT_PF4}},
    {2, 0, 6, {34}},
    {2, 6, 4, {51, 57, 39, 52, 54, 59, 55, 43, 49, 50, 61, 62}},
    {2, 54, 6, {VT_RETURN}},
    {2, 62, 4, {VT_SELECT, VT_PREV, VT_NEXT}},
    {2, 76, 4, {102, 103, 104, VT_SUBTRACT}},
    {3, 0, 4, {VT_CTRL, 75}},
    {3, 8, 4, {35, 53, 38, 40, 41, 42, 44, 45, 46, 63, 64, 65}},
    {3, 56, 4, {VT_RETURN}},
    {3, 76, 4, {99, 100, 101, VT_NUMPAD_COMMA}},
    {4, 0, 6, {74}},
    {4, 6, 4, {66, 60, 58, 37, 56, 36, 48, 47, 67, 68, 69}},
    {4, 50, 10, {76}},
    {4, 66, 4, {VT_UP}},
    {4, 76, 4, {96, 97, 98}},
    {4, 88, 4, {VT_ENTER}, 2},
    {5, 0, 6, {77, 78}},
    {5, 12, 36, {VT_SPACE}},
    {5, 48, 6, {79, 80}},
    {5, 62, 4, {VT_LEFT, VT_DOWN, VT_RIGHT}},
    {5, 76, 8, {VT_NUMPAD0}},
    {5, 84, 4, {VT_DECIMAL}},
};

} // namespace

int KeyAt(std::span<const KeyRect> rects, int x, int y)
{
    for (auto r = rects.rbegin(); r != rects.rend(); ++r)
        if (x >= r->left && y >= r->top && x - r->left <= r->width && y - r->top <= r->height)
            return r->key;
    return 0;
}

const KeyRect* RectOfKey(std::span<const KeyRect> rects, int key)
{
    const auto found = std::find_if(rects.rbegin(), rects.rend(), [key](const KeyRect& r) { return r.key == key; });
    return found == rects.rend() ? nullptr : &*found;
}

std::span<const KeyRect> Layout0Rects()
{
    static const std::vector<KeyRect> rects = Unfold(kLayout0Runs);
    return rects;
}

std::span<const KeyRect> VtKeyboardRects()
{
    static const std::vector<KeyRect> rects = Unfold(kVtRuns);
    return rects;
}

bool IsMappableVtKey(int key)
{
    return key >= 1 && key <= VT_KEY_COUNT && (key < VT_CTRL || key > VT_RIGHT_COMPOSE);
}
