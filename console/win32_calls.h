// The calls of Windows and of its run-time library through which the
// console layer finds, reads and writes the standard streams on Windows
// (platform-win32.cpp), gathered in one table: the programs make the
// system's own, and a test may put stand-ins in their place, to fail them
// as only the system can (a console gone, a read broken off, a write of
// nothing).
#pragma once

#include <io.h>
#include <windows.h>

namespace console::platform {

struct win32_calls {
  decltype(&GetStdHandle) get_std_handle;
  decltype(&GetConsoleMode) get_console_mode;
  decltype(&ReadConsoleW) read_console;
  decltype(&WriteConsoleW) write_console;
  decltype(&_read) read;
  decltype(&_write) write;
};

// The calls made, the system's own at the start.
extern win32_calls system_calls;

}  // namespace console::platform
