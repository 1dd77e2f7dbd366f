// Standard output and error for a program started from a console. A
// program of the GUI subsystem gets no console of its own, and a console
// that started it gives it no handles to write to: with options on its
// command line (a script reading its output) it takes its parent's
// console for whichever stream leads nowhere. Output redirected to a file
// or a pipe stays there; without options nothing changes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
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

// The C runtime's stream `stream` made anew on the console. freopen()
// cannot do it: the runtime marks a stream that had no handle at the
// start as never opened (its descriptor is -2) and refuses to reopen it.
// A stream opened on the console's handle takes its place instead, as
// Microsoft's C runtime notes long advised.
void write_to_console(DWORD which, std::FILE* stream) {
    const HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    SetStdHandle(which, console);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    std::FILE* opened = descriptor == -1 ? nullptr : _fdopen(descriptor, "w");
    if (!opened) return;
    *stream = *opened;
}

}  // namespace

void use_parent_console() {
    if (!given_options()) return;
    const bool output = !leads_somewhere(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool error = !leads_somewhere(GetStdHandle(STD_ERROR_HANDLE));
    if (!output && !error) return;
    // Started from Explorer there is no parent console: nothing to write
    // to, as before. One the process is attached to already (Wine gives a
    // GUI program its parent's) is refused with ERROR_ACCESS_DENIED, and
    // is the one to write to.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    if (output) write_to_console(STD_OUTPUT_HANDLE, stdout);
    if (error) write_to_console(STD_ERROR_HANDLE, stderr);
}

}  // namespace win32
