// The Win32 tick counter: GetTickCount, milliseconds that wrap at 2^32.
#include <windows.h>

#include "platform/platform.h"

// GDI draws into the window before its calls return, and the frame before
// a reading has released its DC, so a reading follows every box drawn.
std::int32_t read_ticks() { return static_cast<std::int32_t>(GetTickCount()); }
