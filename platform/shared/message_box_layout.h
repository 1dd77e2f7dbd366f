// The result box's sizes and places at any screen density, for the
// backends that draw a box of their own (X11, Wayland, web): the backend opens
// the fonts and measures the texts (Measured), lay_out() turns that into
// rectangles (Layout), and the backend draws them. Nothing here knows a
// window-system or font-library type. Its words are in
// message_box_text.h, what input does in message_box_input.h.
#pragma once

#include "rect.h"

namespace message_box {

// The box's text in Windows' message font size, the title as title bars
// show it: larger and bold.
constexpr double text_points = 9.0;
constexpr double title_points = 10.0;
constexpr double default_dpi = 96.0;

// Pixels of a font of `points` at `dpi` (a point is 1/72 inch).
double font_pixels(double points, double dpi);

// A length given in pixels at 96 dpi, at `dpi`, rounded.
int scaled(int pixels_at_96, double dpi);

// The density a setting names (such as X's "Xft.dpi"): its number when it
// is a positive one, otherwise 96.
double dpi_from_setting(const char* value);

// The backend's measurements, in pixels, of the fonts it opened at the
// sizes above.
struct Measured {
    int widest_line = 0;  // the widest of the lines, text font
    int line_count = 0;
    int ascent = 0, descent = 0;  // text font
    int label_width = 0;          // button_label, text font
    int title_width = 0;          // the title, bold at title-bar size
};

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

}  // namespace message_box
