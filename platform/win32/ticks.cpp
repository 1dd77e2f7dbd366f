// The Win32 tick counter: GetTickCount, milliseconds that wrap at 2^32,
// and beside it the performance counter, for the nanoseconds.
#include <windows.h>

#include "backend.h"

namespace win32 {

namespace {

// The performance counter in nanoseconds, split so that counts times 10^9
// never overflows however long the machine has run.
std::int64_t performance_counter_ns() {
    LARGE_INTEGER count, frequency;
    if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return -1;
    const std::int64_t whole = count.QuadPart / frequency.QuadPart, part = count.QuadPart % frequency.QuadPart;
    return whole * 1000000000 + part * 1000000000 / frequency.QuadPart;
}

std::int64_t filetime_ns(const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 100;
}

}  // namespace

// GDI draws into the window before its calls return, and the frame before
// a reading has released its DC, so a reading follows every box drawn.
// GetTickCount moves in steps of the system's timer (10 to 16 ms on
// Windows, 1 ms under Wine); the performance counter, read right after it,
// in well under a microsecond.
bool read_ticks(std::int32_t& ticks, std::int64_t& ns) {
    ticks = static_cast<std::int32_t>(GetTickCount());
    ns = performance_counter_ns();
    return true;
}

// The process's kernel and user time, in the 100 ns units Windows keeps
// (charged a timer tick at a time on Windows). The servers (wineserver and
// the X server under Wine, the desktop window manager on Windows) are not
// reachable from here: unknown.
void read_processor_times(ProcessorTimes& times) {
    FILETIME created, ended, kernel, user;
    times.client_ns =
        GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user) ? filetime_ns(kernel) + filetime_ns(user) : -1;
    times.server_ns = -1;
}

}  // namespace win32
