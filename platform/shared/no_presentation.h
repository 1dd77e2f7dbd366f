// What a window system that cannot tell how a drawing was shown says of
// it (X11, Win32, the browser, memory): the record then says so, rather
// than leave the counts out as if nothing was asked.
#pragma once

#include "platform/window_system.h"

void read_no_presentation(Conditions& presentation);
