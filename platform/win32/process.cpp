// The process's services: the private heap, common controls and COM at the
// start; failures described in the system's words; standard error; the end.
// windows.h first: the other two build on its types.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "backend.h"
#include "platform/shared/windows_error.h"

namespace win32 {

namespace {

HANDLE private_heap = nullptr;

// Before main() reads its options: --help, --version and a usage error
// answer on standard output and error before the platform starts.
struct ConsoleAtStart {
    ConsoleAtStart() { use_parent_console(); }
} const console_at_start;

}  // namespace

void describe_failed_call(const char* call, DWORD code, char (&text)[400]) {
    char system_text[300];
    const bool described = describe_windows_error(code, system_text);
    std::snprintf(text, sizeof text, "%s failed with error %lu (%s)", call, static_cast<unsigned long>(code),
                  described ? system_text : "no text for this code");
}

void record_failed_call_code(const char* call, DWORD code) {
    char text[400];
    describe_failed_call(call, code, text);
    record_failure(text);
}

void record_failed_call(const char* call) { record_failed_call_code(call, GetLastError()); }

// A GUI program has standard error only when it was started with one (from
// a console, or with its error output redirected); the debugger's output
// (OutputDebugString) takes the line as well.
void write_error(const char* line) {
    OutputDebugStringA(line);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(err, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    WriteFile(err, "\n", 1, &written, nullptr);
}

void start_platform() {
    private_heap = HeapCreate(0, 0, 0);
    if (!private_heap) record_failed_call("HeapCreate");

    InitCommonControls();
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    classes.dwICC = ICC_TAB_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_INTERNET_CLASSES;
    if (!InitCommonControlsEx(&classes)) record_failed_call("InitCommonControlsEx");

    const HRESULT com = CoInitialize(nullptr);
    if (FAILED(com)) record_failed_call_code("CoInitialize", static_cast<DWORD>(com));
}

// The layer has closed the windows and reported the failures; one that
// HeapDestroy would add has nobody left to tell.
void end_platform(int exit_code, const char*) {
    if (private_heap) HeapDestroy(private_heap);
    private_heap = nullptr;
    ExitProcess(static_cast<UINT>(exit_code));
}

}  // namespace win32
