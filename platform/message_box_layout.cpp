#include "platform/message_box_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace message_box {

const char* const button_label = "OK";

namespace {

// Lengths in pixels at 96 dpi, the density of Windows' own message box:
// paddings, the band and button, and the named minimums.
constexpr int text_padding_x = 24;
constexpr int text_padding_top = 24;
constexpr int text_padding_bottom = 24;
constexpr int band_padding = 11;
constexpr int min_button_width = 88;
constexpr int button_height = 26;
constexpr int button_text_padding = 16;
constexpr int default_border = 2;
constexpr int min_dialog_width = 200;
// Title bars put up to three buttons beside the title (minimise, maximise,
// close; some add a menu button on the other side) and keep margins around
// the title: Windows sizes a message box to its caption the same way.
constexpr int title_bar_buttons = 3;
constexpr int title_bar_button_width = 32;
constexpr int title_bar_margins = 32;

const char* const copy_rule = "---------------------------\n";

}  // namespace

std::string utf8_from_latin1(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            out += static_cast<char>(0xc0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3f));
        }
    }
    return out;
}

Key key_from_keysym(std::uint32_t keysym) {
    // The keysyms' values, as X's keysymdef.h and xkbcommon define them.
    switch (keysym) {
        case 0xff0d:  // Return
        case 0xff8d:  // KP_Enter
            return Key::enter;
        case 0x0020:  // space
            return Key::space;
        case 0xff1b:  // Escape
            return Key::escape;
        case 0x0063:  // c
        case 0x0043:  // C
            return Key::c;
        case 0xff63:  // Insert
            return Key::insert;
        default:
            return Key::other;
    }
}

double font_pixels(double points, double dpi) { return points * dpi / 72.0; }

int scaled(int pixels_at_96, double dpi) {
    return static_cast<int>(std::lround(pixels_at_96 * dpi / default_dpi));
}

double dpi_from_setting(const char* value) {
    if (!value) return default_dpi;
    char* end = nullptr;
    const double dpi = std::strtod(value, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Anything but a plain positive number of sensible size is ignored.
    if (end == value || !end || *end != '\0' || !(dpi >= 1.0 && dpi <= 10000.0)) return default_dpi;
    return dpi;
}

std::vector<std::string> split_lines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            lines.push_back(line);
            line.clear();
            if (*p == '\0') break;
        } else {
            line += *p;
        }
    }
    return lines;
}

std::string copy_text(const char* title, const std::vector<std::string>& lines) {
    std::string copy = copy_rule;
    copy += title;
    copy += '\n';
    copy += copy_rule;
    for (const std::string& line : lines) copy += line + '\n';
    copy += copy_rule;
    copy += button_label;
    copy += '\n';
    copy += copy_rule;
    return copy;
}

Layout lay_out(const Measured& m, double dpi) {
    auto px = [dpi](int at_96) { return scaled(at_96, dpi); };
    Layout l;
    l.line_advance = m.ascent + m.descent;
    const int text_height = px(text_padding_top) + l.line_advance * m.line_count + px(text_padding_bottom);
    const int button_width = std::max(px(min_button_width), m.label_width + 2 * px(button_text_padding));
    const int title_room = m.title_width + title_bar_buttons * px(title_bar_button_width) + px(title_bar_margins);
    l.width = std::max({px(min_dialog_width), m.widest_line + 2 * px(text_padding_x),
                        button_width + 2 * px(band_padding), title_room});
    l.height = text_height + px(button_height) + 2 * px(band_padding);
    l.text_area = Rect{0, 0, l.width, text_height};
    l.band = Rect{0, text_height, l.width, l.height - text_height};
    l.button = Rect{l.width - px(band_padding) - button_width, text_height + px(band_padding), button_width,
                    px(button_height)};
    l.border = px(default_border);
    l.text_x = px(text_padding_x);
    l.first_baseline = px(text_padding_top) + m.ascent;
    l.label_x = l.button.x + (l.button.width - m.label_width) / 2;
    l.label_baseline = l.button.y + (l.button.height + m.ascent - m.descent) / 2;
    return l;
}

State initial_state(const Layout& layout) {
    State s;
    s.button = layout.button;
    return s;
}

Outcome on_key(State& state, const KeyInput& key) {
    Outcome out;
    const bool tracked = key.code < state.pressed.size();
    if (key.press) {
        if (tracked) state.pressed.set(key.code);
        out.copy = key.control && (key.key == Key::c || key.key == Key::insert);
        return out;
    }
    // A key acts on its release, and only if the box saw it go down: the
    // key still held from before the box opened does not dismiss it.
    if (!tracked || !state.pressed.test(key.code)) return out;
    state.pressed.reset(key.code);
    if (key.key == Key::enter || key.key == Key::space || key.key == Key::escape) state.done = true;
    return out;
}

Outcome on_pointer(State& state, const PointerInput& pointer) {
    Outcome out;
    const bool was_pressed = drawn_pressed(state);
    state.over = inside(state.button, pointer.x, pointer.y);
    if (pointer.kind == PointerKind::press && pointer.button == 1 && state.over) state.held = true;
    if (pointer.kind == PointerKind::release && pointer.button == 1 && state.held) {
        state.held = false;
        // A click counts only when released over the button it pressed.
        if (state.over) state.done = true;
    }
    out.redraw = drawn_pressed(state) != was_pressed;
    return out;
}

void on_close_request(State& state) { state.done = true; }

}  // namespace message_box
