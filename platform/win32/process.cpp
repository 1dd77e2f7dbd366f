// The process's services: the private heap, common controls and COM at the
// start; failures kept for the end; the end itself.
// windows.h first: the other two build on its types.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>

#include "backend.h"
#include "platform/platform.h"

namespace win32 {

namespace {

HANDLE private_heap = nullptr;

// Only the first failure is kept in full; later ones are counted. The text
// lives in static storage so that recording allocates nothing.
long failure_count = 0;
char first_failure[512];

void report_failures() {
    if (failure_count == 0) return;
    char line[640];
    const int n = std::snprintf(line, sizeof line, "boxbench: %ld Win32 failure%s, the first: %s\n", failure_count,
                                failure_count == 1 ? "" : "s", first_failure);
    if (n <= 0) return;
    const DWORD length = static_cast<DWORD>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1);
    OutputDebugStringA(line);
    write_to_standard_error(line, length);
}

}  // namespace

void write_to_standard_error(const char* text, DWORD length) {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(err, text, length, &written, nullptr);
}

void record_failure_code(const char* call, DWORD code) {
    if (failure_count++ > 0) return;
    char text[400];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    // The system's texts end in a line break; the report adds its own.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
    text[length] = '\0';
    std::snprintf(first_failure, sizeof first_failure, "%s failed with error %lu (%s)", call,
                  static_cast<unsigned long>(code), length > 0 ? text : "no text for this code");
}

void record_failure(const char* call) { record_failure_code(call, GetLastError()); }

}  // namespace win32

using namespace win32;

void start_platform() {
    private_heap = HeapCreate(0, 0, 0);
    if (!private_heap) record_failure("HeapCreate");

    InitCommonControls();
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    classes.dwICC = ICC_TAB_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_INTERNET_CLASSES;
    if (!InitCommonControlsEx(&classes)) record_failure("InitCommonControlsEx");

    const HRESULT com = CoInitialize(nullptr);
    if (FAILED(com)) record_failure_code("CoInitialize", static_cast<DWORD>(com));
}

void end_platform() {
    for (int number = 0; number < max_windows; ++number) close_window(number);
    if (private_heap && !HeapDestroy(private_heap)) record_failure("HeapDestroy");
    private_heap = nullptr;
    report_failures();
    ExitProcess(0);
}
