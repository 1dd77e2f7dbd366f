// The run's frames through the Win32 backend, then the window read back in
// the same process: a BitBlt from the window's DC into a 32-bit DIB section,
// compared pixel by pixel with the in-memory rendering of the same boxes.
// Prints "pixels wrong=N" (with the first difference), what the system
// tells the process on DPI ("dpi=N awareness=A", A as Windows 10's
// DPI_AWARENESS: 0 unaware, 1 system, 2 per monitor; then the manifest's
// dpiAware and dpiAwareness as the system read them), and "drawn", then
// keeps the window up, handling its messages, until it is killed, so that
// a test can also read what reached the X server.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchmark/frames.h"
#include "benchmark/run.h"
#include "platform/win32/window_system.h"
#include "tests/support/boxes.h"

namespace {

constexpr int width = 1000;
constexpr int height = 700;

// The client area of the window titled "Vindarel" as 0x00BBGGRR pixels, top
// row first; empty when it cannot be read.
std::vector<std::uint32_t> read_back() {
    const HWND window = FindWindowA(nullptr, "Vindarel");
    if (!window) return {};
    const HDC screen = GetDC(window);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<std::uint32_t> pixels;
    if (section && bits) {
        const HGDIOBJ previous = SelectObject(memory, section);
        if (BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) {
            GdiFlush();
            const std::uint32_t* p = static_cast<const std::uint32_t*>(bits);
            pixels.resize(static_cast<std::size_t>(width) * height);
            // The DIB holds 0x00RRGGBB; boxes are written 0x00BBGGRR.
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = ((p[i] & 0xffu) << 16) | (p[i] & 0xff00u) | ((p[i] >> 16) & 0xffu);
        }
        SelectObject(memory, previous);
    }
    if (section) DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
}

// A function of `dll` looked up at run time, since older Windows lack it
// (through void (*)(), the pointer type any function's may be cast from).
template <typename Function>
Function system_function(const char* dll, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(dll), name)));
}

// A setting of the process's manifest as the system read it into its
// activation context (Windows 7 and later), "" when there is none.
std::string manifest_setting(const wchar_t* space, const wchar_t* name) {
    const auto query = system_function<BOOL(WINAPI*)(DWORD, HANDLE, const wchar_t*, const wchar_t*, wchar_t*, SIZE_T,
                                                     SIZE_T*)>("kernel32.dll", "QueryActCtxSettingsW");
    wchar_t value[128] = L"";
    if (!query || !query(0, nullptr, space, name, value, 128, nullptr)) return "";
    std::string text;
    for (const wchar_t* c = value; *c; ++c) text += static_cast<char>(*c);
    return text;
}

// The screen's dots per inch as the process sees them, its DPI awareness
// as Windows 10 reports it, and the DPI settings of its manifest.
void report_dpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    using Context = HANDLE;
    const auto thread_context = system_function<Context(WINAPI*)()>("user32.dll", "GetThreadDpiAwarenessContext");
    const auto awareness_of =
        system_function<int(WINAPI*)(Context)>("user32.dll", "GetAwarenessFromDpiAwarenessContext");
    if (thread_context && awareness_of)
        std::printf("dpi=%d awareness=%d\n", dpi, awareness_of(thread_context()));
    else
        std::printf("dpi=%d awareness=unknown\n", dpi);
    std::printf("dpiAware=\"%s\" dpiAwareness=\"%s\"\n",
                manifest_setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware").c_str(),
                manifest_setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness").c_str());
}

}  // namespace

int main() {
    constexpr const WindowSystem& ws = win32::window_system;
    ws.start_platform();
    ws.open_window(0, 0, 0, width, height, "Vindarel", WindowStyle::popup_centred);
    std::int64_t ns = 0;
    tick_reading<ws>(ns);
    run_frames<ws>();
    tick_reading<ws>(ns);

    const std::vector<std::uint32_t> got = read_back();
    const std::vector<std::uint32_t> want = render_boxes(run_boxes(), width, height);
    if (got.size() != want.size()) {
        std::printf("pixels unreadable\n");
    } else {
        long wrong = 0;
        char first[128] = "";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                if (got[i] != want[i] && wrong++ == 0)
                    std::snprintf(first, sizeof first, " first (%d, %d): got %06x, want %06x", x, y,
                                  static_cast<unsigned>(got[i]), static_cast<unsigned>(want[i]));
            }
        std::printf("pixels wrong=%ld%s\n", wrong, first);
    }
    report_dpi();
    std::printf("drawn\n");
    std::fflush(stdout);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    end_run<ws>(0);
}
