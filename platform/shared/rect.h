// A rectangle in pixels: a monitor, a window's place, a part of the result
// box.
#pragma once

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

inline bool inside(const Rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}
