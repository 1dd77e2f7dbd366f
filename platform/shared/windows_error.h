// The system's own words for a Windows error code, for the Win32 backend's
// failures and for the record's failed replace (record/whole_file.cpp):
// one reader of them for both. Windows builds only.
#pragma once

// The text for error `code`, without its line break, in `text`; false
// where the system has none.
bool describe_windows_error(unsigned long code, char (&text)[300]);
