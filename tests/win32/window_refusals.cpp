// Hooks that take the run's window away, for the tests of a marked run:
// loaded into boxbench.exe by Windows itself once refuse.exe has set them
// for the desktop (a global hook runs in every thread it watches).
//   refuse_window_creation  a CBT hook: the run's window is never made, as
//                           when the system is out of window handles
//   destroy_window_on_request  a message hook: the run's own thread destroys
//                           its window a thousand frames after refuse.exe
//                           asks, between two frames, so the next frame gets
//                           no device context
#include <windows.h>

#include <cstring>

namespace {

// The run's windows: the class registered for window number N.
bool is_run_window(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return std::strncmp(name, "boxbench.window.", 16) == 0;
}

}  // namespace

// What refuse.exe posts to the run's window to have it destroyed.
constexpr UINT destroy_request = WM_APP + 0x5a;
// The frames retrieve one message each (dispatch_event), and nothing else
// in the run does: a request passed back to the queue this many times
// has been carried through as many frames, early in the run's 50,001.
constexpr WPARAM frames_before_destroying = 1000;

extern "C" __declspec(dllexport) LRESULT CALLBACK refuse_window_creation(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_CREATEWND && is_run_window(reinterpret_cast<HWND>(wparam))) return 1;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK destroy_window_on_request(int code, WPARAM wparam, LPARAM lparam) {
    MSG& msg = *reinterpret_cast<MSG*>(lparam);
    if (code == HC_ACTION && wparam == PM_REMOVE && msg.message == destroy_request && is_run_window(msg.hwnd)) {
        if (msg.wParam < frames_before_destroying)
            PostMessageA(msg.hwnd, destroy_request, msg.wParam + 1, 0);
        else
            DestroyWindow(msg.hwnd);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
