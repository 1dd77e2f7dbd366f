// The floor of the Win32 speed comparison: the run's window and 50,001
// frames written straight against Win32, no layer in between, making per
// frame the calls boxbench's Win32 backend makes: one PeekMessageA (then
// TranslateMessage and DispatchMessageA), GetDC, the stock black pen and
// brush selected, a pen and brush of the box's colour created, selected,
// used for one Rectangle, deselected and deleted, the old pen and brush put
// back, ReleaseDC. Same boxes (the shared generator), same clock and rate
// formula. Prints the result line on standard output and shows it in the
// same box as boxbench.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "workload/ranrot.h"
#include "workload/workload.h"

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) return 0;  // the frames run to the end, as boxbench's do
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int main() {
    // What boxbench's start sets up before its window, so that both run
    // with the same libraries loaded and hooked in: the common controls
    // (version 6, through the manifest, which brings in theming) and COM.
    InitCommonControls();
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    classes.dwICC = ICC_TAB_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_INTERNET_CLASSES;
    InitCommonControlsEx(&classes);
    CoInitialize(nullptr);

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    window_class.lpszClassName = "boxbench.floor";
    RegisterClassExA(&window_class);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - workload::width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - workload::height) / 2;
    const HWND window = CreateWindowExA(0, "boxbench.floor", "Vindarel", WS_POPUP, left, top, workload::width, workload::height, nullptr,
                                        nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // Painted before the frames, as boxbench's window is: otherwise its
    // first PeekMessageA would paint the background inside the timed part.
    UpdateWindow(window);

    const DWORD start = GetTickCount();
    Ranrot generator;
    ranrot_seed(generator, workload::seed);
    for (int frame = 0; frame < workload::boxes; ++frame) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const HDC dc = GetDC(window);
        const HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        const HGDIOBJ old_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        const workload::Box box = workload::next_box([&](std::int32_t bound) { return ranrot_draw(generator, bound); });
        const int x = box.x, y = box.y, width = box.width, height = box.height;
        // No box of the run is 1 x 1 or black, so every one takes this path.
        // 0x00BBGGRR is already a COLORREF.
        const COLORREF colour = box.colour;
        const HPEN pen = CreatePen(PS_SOLID, 1, colour);
        const HBRUSH brush = CreateSolidBrush(colour);
        const HGDIOBJ stock_pen = SelectObject(dc, pen);
        const HGDIOBJ stock_brush = SelectObject(dc, brush);
        Rectangle(dc, x, y, x + width, y + height);
        SelectObject(dc, stock_pen);
        SelectObject(dc, stock_brush);
        DeleteObject(pen);
        DeleteObject(brush);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        ReleaseDC(window, dc);
    }
    const DWORD end = GetTickCount();

    DestroyWindow(window);
    UnregisterClassA("boxbench.floor", instance);

    const double rate = workload::counted_frames / (static_cast<double>(end - start) / 1000.0);
    char text[64];
    std::snprintf(text, sizeof text, "avg-FPS =  %.1f FPS", static_cast<double>(static_cast<float>(rate)));
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
        WriteFile(out, "\n", 1, &written, nullptr);
    }
    MessageBoxA(nullptr, text, "Benchgmark-Ergebnis", MB_OK);
    ExitProcess(0);
}
