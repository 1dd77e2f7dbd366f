// The Win32 tick counter: GetTickCount, milliseconds that wrap at 2^32.
#include <windows.h>

#include "backend.h"

namespace win32 {

// GDI draws into the window before its calls return, and the frame before
// a reading has released its DC, so a reading follows every box drawn.
bool read_ticks(std::int32_t& ticks) {
    ticks = static_cast<std::int32_t>(GetTickCount());
    return true;
}

}  // namespace win32
