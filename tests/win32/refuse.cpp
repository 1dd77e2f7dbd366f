// Runs boxbench.exe with its window taken away, and passes on its exit code:
//   refuse.exe creation PROGRAM [ARGS...]   the window is never made
//   refuse.exe dc PROGRAM [ARGS...]         the window is destroyed a
//                                           thousand frames into the run,
//                                           so later frames get no device
//                                           context
// The hooks live in window_refusals.dll beside this program. Every wait has
// a limit, and the line that says which one ran out.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr UINT destroy_request = WM_APP + 0x5a;

int fail(const char* what) {
    std::fprintf(stderr, "refuse: %s (error %lu)\n", what, GetLastError());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "creation") != 0 && std::strcmp(argv[1], "dc") != 0)) {
        std::fprintf(stderr, "usage: refuse.exe creation|dc PROGRAM [ARGS...]\n");
        return 2;
    }
    const bool creation = std::strcmp(argv[1], "creation") == 0;
    const HMODULE hooks = LoadLibraryA("window_refusals.dll");
    if (!hooks) return fail("window_refusals.dll not loaded");
    const auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(
        GetProcAddress(hooks, creation ? "refuse_window_creation" : "destroy_window_on_request")));
    const HHOOK hook = proc ? SetWindowsHookExA(creation ? WH_CBT : WH_GETMESSAGE, proc, hooks, 0) : nullptr;
    if (!hook) return fail("hook not set");

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // The program's own arguments have no quotes in them.
    std::string command_line = std::string("\"") + argv[2] + "\"";
    for (int i = 3; i < argc; ++i) command_line.append(" \"").append(argv[i]).append("\"");
    PROCESS_INFORMATION run{};
    if (!CreateProcessA(argv[2], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &run))
        return fail("the program did not start");

    if (!creation) {
        // The request goes as soon as the window exists: the program
        // retrieves no message before its first frame, and the hook
        // carries the request a thousand frames on before it destroys the
        // window (window_refusals.cpp), so it lands within the frames
        // however fast or slow they run.
        const DWORD start = GetTickCount();
        HWND window = nullptr;
        while (!(window = FindWindowA(nullptr, "Vindarel")) && GetTickCount() - start < 120000 &&
               WaitForSingleObject(run.hProcess, 0) == WAIT_TIMEOUT)
            Sleep(10);
        if (!window) {
            const bool ended = WaitForSingleObject(run.hProcess, 0) == WAIT_OBJECT_0;
            TerminateProcess(run.hProcess, 3);
            return fail(ended ? "the program ended before its window came" : "the run's window did not come within 120 s");
        }
        if (!PostMessageA(window, destroy_request, 0, 0)) {
            TerminateProcess(run.hProcess, 3);
            return fail("the request to destroy the window could not be posted");
        }
    }
    if (WaitForSingleObject(run.hProcess, 600000) != WAIT_OBJECT_0) {
        TerminateProcess(run.hProcess, 3);
        return fail("the program did not end within 600 s");
    }
    DWORD code = 1;
    GetExitCodeProcess(run.hProcess, &code);
    UnhookWindowsHookEx(hook);
    return static_cast<int>(code);
}
