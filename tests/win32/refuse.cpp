// Runs boxbench.exe with its window taken away, and passes on its exit code:
//   refuse.exe creation PROGRAM [ARGS...]   the window is never made
//   refuse.exe dc PROGRAM [ARGS...]         the window is destroyed once the
//                                           frames run, so later frames get
//                                           no device context
// The hooks live in window_refusals.dll beside this program. Every wait has
// a limit, and the line that says which one ran out.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr UINT destroy_request = WM_APP + 0x5a;

// Processor time of `process`, in milliseconds.
long long cpu_ms(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    const auto ms = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
               10000;
    };
    return ms(kernel) + ms(user);
}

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
        // Once the frames have used some processor time since the window
        // came (starting Wine takes plenty before), ask the run's thread,
        // through its own queue, to destroy the window. A frame costs the
        // program itself some microseconds (the drawing is the X server's),
        // so all 50,001 take a few hundred milliseconds of it: 30 is early
        // in them.
        const DWORD start = GetTickCount();
        HWND window = nullptr;
        long long window_came_at = -1;
        bool frames_run = false;
        while (!frames_run && GetTickCount() - start < 120000 &&
               WaitForSingleObject(run.hProcess, 0) == WAIT_TIMEOUT) {
            if (!window && (window = FindWindowA(nullptr, "Vindarel"))) window_came_at = cpu_ms(run.hProcess);
            frames_run = window && cpu_ms(run.hProcess) >= window_came_at + 30;
            if (!frames_run) Sleep(10);
        }
        if (!frames_run || !PostMessageA(window, destroy_request, 0, 0)) {
            TerminateProcess(run.hProcess, 3);
            return fail("no running frames to take the window from within 120 s");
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
