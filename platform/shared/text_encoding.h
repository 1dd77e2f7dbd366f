// Text encoding: the run's texts are 8-bit Latin-1 ("Benchgmark-Ergebnis",
// the window's title); window systems carry titles and clipboard text as
// UTF-8. Used by the X11, Wayland and web backends' windows, boxes and
// clipboards.
#pragma once

#include <string>

// An 8-bit (Latin-1) string as UTF-8.
std::string utf8_from_latin1(const char* text);
