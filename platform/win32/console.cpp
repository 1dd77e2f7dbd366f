// Standard output and error for a program started from a console. A
// program of the GUI subsystem gets no console of its own, and a console
// that started it gives it no handles to write to: with options on its
// command line (a script reading its output) it takes its parent's
// console for whichever stream leads nowhere. Output redirected to a file
// or a pipe stays there; without options nothing changes.
#include <windows.h>

#include <cstdio>

#include "backend.h"

namespace win32 {

namespace {

// Anything after the program's name, which the C runtime reads as it is
// here: in quotes, or up to the first blank.
bool given_options() {
    const char* at = GetCommandLineA();
    if (*at == '"') {
        do ++at;
        while (*at && *at != '"');
        if (*at) ++at;
    } else {
        while (*at && *at != ' ' && *at != '\t') ++at;
    }
    while (*at == ' ' || *at == '\t') ++at;
    return *at != '\0';
}

// A file, a pipe, a device or a console this process can write to.
bool leads_somewhere(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

void write_to_console(DWORD which, std::FILE* stream) {
    const HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    SetStdHandle(which, console);
    std::freopen("CONOUT$", "w", stream);
}

}  // namespace

void use_parent_console() {
    if (!given_options()) return;
    const bool output = !leads_somewhere(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool error = !leads_somewhere(GetStdHandle(STD_ERROR_HANDLE));
    if (!output && !error) return;
    // Started from Explorer there is no parent console: nothing to write
    // to, as before.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (output) write_to_console(STD_OUTPUT_HANDLE, stdout);
    if (error) write_to_console(STD_ERROR_HANDLE, stderr);
}

}  // namespace win32
