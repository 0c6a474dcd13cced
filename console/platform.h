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
#include <string_view>

#include "output.h"

namespace console::platform {

// Readies the standard streams; says how the programs' own texts go out on
// standard output: on a POSIX terminal, in the character set of the user's
// locale, as on standard error; else as they are.
own_text_form prepare_streams();

// How the programs' own texts go out on standard error, whatever it is: on
// POSIX, in the character set of the user's locale (its letters as they
// are in ISO-8859-1 and -15, UTF-8, or else plain ASCII letters); on
// Windows as they are, and as characters at a console.
own_text_form error_text_form();

// Whether the user's answers come in UTF-8: on POSIX, where the user's
// locale says so; never on Windows, where they come in Windows-1252.
bool input_in_utf8();

// Whether the standard stream `stream` (0, 1 or 2) is the terminal, or the
// console, that the user sits at.
bool is_terminal(int stream);

// Whether the shell's prompt follows on the line that a program leaves
// open: so on POSIX terminals, while cmd starts its prompt on a new line;
// and the option that asks for help the system's own way, besides --help:
// "/?" on Windows, and none (empty) elsewhere. Facts of the build, so that
// neither is a test at run time.
#ifdef _WIN32
inline constexpr bool prompt_follows_on_the_same_line = false;
inline constexpr std::string_view own_help_option = "/?";
#else
inline constexpr bool prompt_follows_on_the_same_line = true;
inline constexpr std::string_view own_help_option;
#endif

// Adds to `out` where the whole manual of `program` is, in words a user
// can follow: the manual page, or the read-me beside a Windows program.
void name_the_manual(output& out, const char* program);

// Why the last read of standard input or write of a standard stream
// failed, in the system's own words: on POSIX, in the language and
// character set of the user's locale; on Windows, in Windows-1252. Null
// where the system gave no reason.
const char* failure_reason();

// Reads what standard input has (a terminal: one line), waiting until it has
// something; returns how many bytes, 0 at the end of input, or -1 when it
// cannot be read. The read, and each write below, is of a buffer of the
// console layer's, far smaller than the INT_MAX bytes that a system call
// takes at once.
std::ptrdiff_t read_input(char* into, std::size_t room);

// Writes all of `bytes` to standard output, waiting while it is not ready;
// false when it cannot.
bool write_output(const char* bytes, std::size_t count);

// Writes `bytes` to standard error, as far as it can.
void write_error(const char* bytes, std::size_t count);

// Holds the program until the user presses a key, once all output so far
// is out; the line is ended afterwards. Windows hands "PAUSE" to the
// command interpreter. Elsewhere, which has no such command, "Presione una
// tecla para continuar . . . " is added to `out` and written, and, when
// standard input is a terminal, one key is awaited (no Enter, not echoed;
// the terminal's settings are put back afterwards, also when a signal ends
// or stops the program meanwhile; a signal that the user set to be ignored
// stays ignored), then a line feed is added.
void pause(output& out);

}  // namespace console::platform
