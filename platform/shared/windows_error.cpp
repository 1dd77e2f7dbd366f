// The system's words for an error code (see windows_error.h).
#include "windows_error.h"

#include <windows.h>

bool describe_windows_error(unsigned long code, char (&text)[300]) {
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    // The system's texts end in a line break; the report adds its own.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
    text[length] = '\0';
    return length > 0;
}
