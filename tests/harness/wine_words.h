// Wine's own words, as the tests of the Windows programs meet them: its
// reasons for the system's error codes, and the prompt of its command
// interpreter's PAUSE. Wine speaks the language of its locale; the tests
// run it in C.UTF-8 (wine.cmake, child.h), where it speaks English,
// whatever the caller's locale.
#pragma once

namespace wine_words {

inline constexpr const char* disk_full = "Disk full";  // ERROR_DISK_FULL
inline constexpr const char* invalid_handle = "Invalid handle";  // ERROR_INVALID_HANDLE
inline constexpr const char* pipe_not_connected = "Pipe not connected";  // ERROR_NO_DATA
inline constexpr const char* operation_aborted = "I/O operation aborted";  // ERROR_OPERATION_ABORTED

// What cmd's PAUSE writes, with no line end: the key it waits for ends
// it.
inline constexpr const char* pause_prompt = "Press any key to continue... ";

}  // namespace wine_words
