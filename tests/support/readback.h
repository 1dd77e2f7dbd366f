// What a window holds on the X server against the pixels it should hold.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Reads the window's width x height client area back from the server and
// counts the pixels that differ from `want` (0x00BBGGRR, top row first),
// each colour taken as the nearest the window's visual can show. -1 when
// the window cannot be read; `first` names the first difference.
long wrong_pixels(Display* display, Window window, const std::vector<std::uint32_t>& want, int width, int height,
                  std::string& first);

// How many pixels of the width x height rectangle at (x, y) of the window
// show `colour` (0x00BBGGRR, as the nearest the visual can show); -1 when
// it cannot be read.
long pixels_in_colour(Display* display, Window window, int x, int y, int width, int height, std::uint32_t colour);
