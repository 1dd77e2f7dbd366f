// The modal result box: the system's own MessageBox with one OK button.
#include <windows.h>

#include <cstring>
#include <string>

#include "backend.h"

namespace win32 {

namespace {

// The thread's windows that the box disables while it is up, to enable
// again when it closes.
constexpr int max_disabled = 64;
struct Disabled {
    HWND keep_enabled;
    HWND windows[max_disabled];
    int count;
};

BOOL CALLBACK disable_one(HWND window, LPARAM data) {
    Disabled& disabled = *reinterpret_cast<Disabled*>(data);
    if (window == disabled.keep_enabled || !IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
    if (disabled.count == max_disabled) return FALSE;
    EnableWindow(window, FALSE);
    disabled.windows[disabled.count++] = window;
    return TRUE;
}

// The foreground window owns the box only when it is one of ours: a box
// owned by another program's window would disable that window.
HWND owner_window() {
    const HWND foreground = GetForegroundWindow();
    if (!foreground) return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    return process == GetCurrentProcessId() ? foreground : nullptr;
}

}  // namespace

bool show_message(const char* title, const char* text) {
    const HWND owner = owner_window();
    Disabled disabled{};
    disabled.keep_enabled = GetForegroundWindow();
    EnumThreadWindows(GetCurrentThreadId(), disable_one, reinterpret_cast<LPARAM>(&disabled));

    const int answer = MessageBoxA(owner, text, title, MB_OK);

    for (int i = disabled.count - 1; i >= 0; --i) EnableWindow(disabled.windows[i], TRUE);
    if (answer == 0) record_failed_call("MessageBoxA");
    return answer != 0;
}

}  // namespace win32
