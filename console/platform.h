// What differs between Linux and Windows: the standard streams, the
// terminal or console and the pause. Nothing else in the programs depends on
// the system.
//
// Through pipes and files the programs' bytes go out and come in as they
// are, Windows-1252, with CR LF for a line end on Windows. A terminal or a
// console gets characters: on Linux, the programs' own texts are written in
// the character set of the user's locale; on Windows, a console is read and
// written through its wide-character calls.
#pragma once

#include <cstddef>

namespace console::platform {

// Readies the standard streams; says whether the programs' own texts must go
// out in UTF-8 (standard output is a terminal whose locale wants UTF-8).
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

// Whether standard input comes from a terminal.
bool input_is_terminal();

// Whether standard output and standard error both go to a terminal.
bool output_shares_terminal();

// Runs the command interpreter's own pause; false where it has none.
bool run_pause_command();

// Waits for one key on the terminal at standard input: no Enter, no echo.
// The terminal's settings are restored afterwards, also when a signal ends
// or stops the program meanwhile.
void wait_for_key();

}  // namespace console::platform
