// What differs between Linux and Windows: the standard streams, the
// terminal or console and the pause. Nothing else in the programs depends on
// the system. Each platform has a file of its own: platform-posix.cpp and
// platform-win32.cpp, chosen by the build.
//
// Through pipes and files the programs' bytes go out and come in as they
// are, Windows-1252, with CR LF for a line end on Windows. A terminal or a
// console gets characters: on POSIX systems, the programs' own texts are
// written in the character set of the user's locale; on Windows, a console
// is read and written through its wide-character calls (wide_console.h).
#pragma once

#include <cstddef>

namespace console::platform {

// Readies the standard streams; says whether the programs' own texts must go
// out in UTF-8 (standard output is a terminal whose locale wants UTF-8).
// On a POSIX terminal, it also sees to it that the shell's prompt starts on
// a line of its own: if the program leaves the terminal in the middle of a
// line it wrote since the last answer typed there, a line feed ends it when
// the program exits.
bool prepare_streams();

// Reads what standard input has (a terminal: one line), waiting until it has
// something; returns how many bytes, 0 at the end of input, or -1 when it
// cannot be read.
std::ptrdiff_t read_input(char* into, std::size_t room);

// Writes all of `bytes` to standard output, waiting while it is not ready;
// false when it cannot.
bool write_output(const char* bytes, std::size_t count);

// Writes `bytes` to standard error, as far as it can.
void write_error(const char* bytes, std::size_t count);

// Whether standard output and standard error both go to a terminal.
bool output_shares_terminal();

// Holds the program until the user presses a key; all output so far must be
// out. Windows hands "PAUSE" to the command interpreter. Elsewhere, which
// has no such command, "Presione una tecla para continuar . . . " is written
// and, when standard input is a terminal, one key is awaited (no Enter, not
// echoed; the terminal's settings are put back afterwards, also when a
// signal ends or stops the program meanwhile), then the line is ended.
// False when standard output could not be written.
bool pause();

}  // namespace console::platform
