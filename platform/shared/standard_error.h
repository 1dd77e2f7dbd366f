// One line to standard error, for the backends whose process has one as C
// sees it (X11, Wayland); Win32's GUI program and the page have their own.
#pragma once

void write_standard_error(const char* line);
