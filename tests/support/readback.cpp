// Reading a window back from the X server and comparing it with the
// pixels it should hold (see readback.h).
#include "readback.h"

#include <X11/Xutil.h>

#include <cmath>

namespace {

// The nearest level of a channel the visual can show.
unsigned long channel(std::uint32_t value8, unsigned long mask) {
    int shift = 0;
    while (!((mask >> shift) & 1ul)) ++shift;
    const unsigned long levels = mask >> shift;
    return static_cast<unsigned long>(std::lround(value8 * static_cast<double>(levels) / 255.0)) << shift;
}

unsigned long expected_pixel(std::uint32_t colour, const Visual* v) {
    return channel(colour & 0xff, v->red_mask) | channel((colour >> 8) & 0xff, v->green_mask) |
           channel((colour >> 16) & 0xff, v->blue_mask);
}

}  // namespace

long wrong_pixels(Display* display, Window window, const std::vector<std::uint32_t>& want, int width, int height,
                  std::string& first) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return -1;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return -1;
    long wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long expected =
                expected_pixel(want[static_cast<std::size_t>(y) * width + x], attributes.visual);
            const unsigned long got = XGetPixel(image, x, y);
            if (got != expected && wrong++ == 0)
                first = std::string("(").append(std::to_string(x)) + ", " + std::to_string(y) + "): got " +
                        std::to_string(got) + ", want " + std::to_string(expected);
        }
    }
    XDestroyImage(image);
    return wrong;
}

long pixels_in_colour(Display* display, Window window, int x, int y, int width, int height, std::uint32_t colour) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return -1;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return -1;
    const unsigned long expected = expected_pixel(colour, attributes.visual);
    long matching = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) matching += XGetPixel(image, column, row) == expected;
    XDestroyImage(image);
    return matching;
}
