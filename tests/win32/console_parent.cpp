// Starts a program as a console starts a GUI program on Windows, and
// passes on its exit code:
//   console_parent.exe PROGRAM [ARGS...]
// This program has the console (Wine makes one on a terminal); the child
// gets no standard output or error handles, so it reaches the console only
// by attaching to it. (Wine's cmd.exe hands its own console handles to a
// GUI program it starts, which Windows does not.)
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: console_parent.exe PROGRAM [ARGS...]\n");
        return 2;
    }
    // The program's own arguments have no quotes in them.
    std::string command_line = std::string("\"") + argv[1] + "\"";
    for (int i = 2; i < argc; ++i) command_line.append(" \"").append(argv[i]).append("\"");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION run{};
    if (!CreateProcessA(argv[1], command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &run)) {
        std::fprintf(stderr, "console_parent: the program did not start (error %lu)\n", GetLastError());
        return 2;
    }
    if (WaitForSingleObject(run.hProcess, 600000) != WAIT_OBJECT_0) {
        TerminateProcess(run.hProcess, 3);
        std::fprintf(stderr, "console_parent: the program did not end within 600 s\n");
        return 2;
    }
    DWORD code = 1;
    GetExitCodeProcess(run.hProcess, &code);
    return static_cast<int>(code);
}
