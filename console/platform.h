// What differs between Linux and Windows: the standard streams, the
// terminal and the pause. Nothing else in the programs depends on the system.
#pragma once

#include <cstddef>

namespace console::platform {

// Reads what standard input has (a terminal: one line); 0 at end or error.
std::size_t read_input(char* into, std::size_t room);

// Writes all of `bytes` to standard output; false when it cannot.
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
// the program meanwhile.
void wait_for_key();

}  // namespace console::platform
