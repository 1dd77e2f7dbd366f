// The result box's layout (see message_box_layout.h): Windows' message
// box measures, scaled to the density.
#include "message_box_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace message_box {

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

}  // namespace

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

}  // namespace message_box
