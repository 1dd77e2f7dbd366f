// What every backend's result box shares: its lines, its sizes and places
// at any screen density, the text a copy puts on the clipboard, and what a
// key or a click does to it. The backend opens the fonts, measures the
// texts, draws and talks to the window system; nothing here knows a
// window-system or font-library type.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace message_box {

// The box's text in Windows' message font size, the title as title bars
// show it: larger and bold.
constexpr double text_points = 9.0;
constexpr double title_points = 10.0;
constexpr double default_dpi = 96.0;

extern const char* const button_label;

// Pixels of a font of `points` at `dpi` (a point is 1/72 inch).
double font_pixels(double points, double dpi);

// A length given in pixels at 96 dpi, at `dpi`, rounded.
int scaled(int pixels_at_96, double dpi);

// The density a setting names (such as X's "Xft.dpi"): its number when it
// is a positive one, otherwise 96.
double dpi_from_setting(const char* value);

// The text's lines, split at '\n'; a trailing '\n' ends an empty last line.
std::vector<std::string> split_lines(const char* text);

// An 8-bit (Latin-1) string as UTF-8, for the titles and copies that
// window systems carry as UTF-8 text.
std::string utf8_from_latin1(const char* text);

// What Ctrl+C copies from the box, laid out as Windows copies a message box.
std::string copy_text(const char* title, const std::vector<std::string>& lines);

// The backend's measurements, in pixels, of the fonts it opened at the
// sizes above.
struct Measured {
    int widest_line = 0;  // the widest of the lines, text font
    int line_count = 0;
    int ascent = 0, descent = 0;  // text font
    int label_width = 0;          // button_label, text font
    int title_width = 0;          // the title, bold at title-bar size
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

inline bool inside(const Rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

struct Layout {
    int width = 0, height = 0;  // the client area
    Rect text_area;             // white, at the top
    Rect band;                  // grey, below it, holding the button
    Rect button;
    int border = 0;             // the default button's accent border
    int text_x = 0;
    int first_baseline = 0;
    int line_advance = 0;
    int label_x = 0, label_baseline = 0;
};

Layout lay_out(const Measured& measured, double dpi);

// --- What input does to the box ---------------------------------------------

enum class Key { other, enter, space, escape, c, insert };

// The key a keysym names. X and xkbcommon number keysyms alike, so one
// table serves both.
Key key_from_keysym(std::uint32_t keysym);

struct KeyInput {
    bool press = false;  // false: release
    unsigned code = 0;   // the physical key, to pair a release with its press
    Key key = Key::other;
    bool control = false;
};

enum class PointerKind { press, release, motion };

struct PointerInput {
    PointerKind kind = PointerKind::motion;
    int button = 0;  // 1 is the primary button; 0 for motion
    int x = 0, y = 0;
};

struct State {
    Rect button;                // where the OK button is
    std::bitset<1024> pressed;  // keys whose press the box saw
    bool held = false;          // the primary button went down on OK and is still down
    bool over = false;          // the pointer is over OK
    bool done = false;
};

struct Outcome {
    bool redraw = false;  // the button's look changed
    bool copy = false;    // put copy_text() on the clipboard
};

State initial_state(const Layout& layout);
Outcome on_key(State& state, const KeyInput& key);
Outcome on_pointer(State& state, const PointerInput& pointer);
void on_close_request(State& state);

// Whether the button is drawn pressed: held and the pointer over it.
inline bool drawn_pressed(const State& state) { return state.held && state.over; }

}  // namespace message_box
