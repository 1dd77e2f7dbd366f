// Screenshots as images, and comparing them with the pictures the tests
// expect. Used by the Wayland tests and the X11 desktop matrix under
// Xwayland; the X11 tests read pixels back from the server instead
// (readback.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A screenshot: width x height pixels as 0x00BBGGRR, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// A binary PPM (P6, 8 bits), as grim writes it; false when it is not one.
bool image_from_ppm(const std::string& data, Image& image);

// A PNG file, as weston's screenshooter writes it; false when unreadable.
bool image_from_png(const std::string& path, Image& image);

// Counts the pixels of the width x height area at (x, y) of `shot` that
// differ from `want` (0x00BBGGRR, top row first); -1 when the area is not
// inside the shot. `first` names the first difference.
long wrong_pixels_at(const Image& shot, int x, int y, const std::vector<std::uint32_t>& want, int width, int height,
                     std::string& first);

// Where in `shot` the width x height picture `want` sits, found by its
// corners and middle; false when it is nowhere.
bool find_picture(const Image& shot, const std::vector<std::uint32_t>& want, int width, int height, int& x, int& y);
