// Numbered popup windows, each with a window class of its own, and the
// non-waiting event dispatch.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "backend.h"
#include "platform/shared/event_queue.h"

namespace win32 {

WindowSlot windows[max_windows];

namespace {

// A close request (the close box, Alt+F4, the window manager) must not end
// the run: the window stays and the request becomes an event.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
        queue_event(event_close);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void class_name_of(int number, char (&name)[32]) { std::snprintf(name, sizeof name, "boxbench.window.%d", number); }

bool is_tab_key(const MSG& msg) {
    return (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) &&
           msg.wParam == (msg.message == WM_CHAR ? static_cast<WPARAM>('\t') : static_cast<WPARAM>(VK_TAB));
}

// The numbered window that `window` is, or lies inside.
HWND numbered_ancestor(HWND window) {
    if (!window) return nullptr;
    const HWND root = GetAncestor(window, GA_ROOT);
    for (const WindowSlot& slot : windows)
        if (slot.handle && slot.handle == root) return root;
    return nullptr;
}

void window_not_made(const char* call) {
    char text[400];
    describe_failed_call(call, GetLastError(), text);
    char why[440];
    std::snprintf(why, sizeof why, "the window could not be made: %s", text);
    record_failure(why);
}

int event_of(UINT message) {
    if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
        (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK))
        return event_input;
    return event_other;
}

}  // namespace

WindowSlot* open_slot(int number) {
    if (number < 0 || number >= max_windows || !windows[number].handle) return nullptr;
    return &windows[number];
}

void open_window(int number, int, int, int width, int height, const char* title, WindowStyle) {
    if (number < 0 || number >= max_windows) return;
    close_window(number);
    WindowSlot& slot = windows[number];
    const HINSTANCE instance = GetModuleHandleA(nullptr);

    char name[32];
    class_name_of(number, name);
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    window_class.lpszClassName = name;
    slot.window_class = RegisterClassExA(&window_class);
    if (!slot.window_class) {
        window_not_made("RegisterClassExA");
        return;
    }

    // A popup has no frame, so its outer size is its client size. The
    // requested position is ignored: the window is centred, its size first
    // clamped to the screen, halves truncated.
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    const int w = std::min(width, screen_width);
    const int h = std::min(height, screen_height);
    slot.handle = CreateWindowExA(0, name, title, WS_POPUP, (screen_width - w) / 2, (screen_height - h) / 2, w, h,
                                  nullptr, nullptr, instance, nullptr);
    if (!slot.handle) {
        window_not_made("CreateWindowExA");
        if (!UnregisterClassA(name, instance)) record_failed_call("UnregisterClassA");
        slot = WindowSlot{};
        return;
    }
    // ShowWindow makes the window visible before it returns; UpdateWindow
    // then paints its background at once (WM_PAINT is sent, not queued), so
    // the window is on screen when open_window() returns, as X11's and
    // Wayland's are after their waits.
    ShowWindow(slot.handle, SW_SHOWNORMAL);
    if (!UpdateWindow(slot.handle)) record_failed_call("UpdateWindow");
}

void close_window(int number) {
    WindowSlot* slot = open_slot(number);
    if (!slot) return;
    end_drawing_on(slot->handle);
    if (!DestroyWindow(slot->handle)) record_failed_call("DestroyWindow");
    char name[32];
    class_name_of(number, name);
    if (!UnregisterClassA(name, GetModuleHandleA(nullptr))) record_failed_call("UnregisterClassA");
    *slot = WindowSlot{};
}

int dispatch_event() {
    int queued;
    if (take_queued_event(queued)) return queued;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) return event_none;
    // Tab and Shift+Tab move the focus between a window's controls, as in a
    // dialog; everything else goes the usual way.
    if (is_tab_key(msg)) {
        const HWND top = numbered_ancestor(msg.hwnd);
        if (top && IsDialogMessageA(top, &msg)) return event_input;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return event_of(msg.message);
}

}  // namespace win32
