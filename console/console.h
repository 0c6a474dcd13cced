// The console of a dialogue program: its questions go to standard output,
// its answers come from standard input, its complaints go to standard error.
//
// It is not stdio, which has no defined way to drop the rest of a typed
// line (fflush on an input stream) nor to show Windows-1252 texts as
// characters on a UTF-8 terminal or a Windows console.
//
// Standard output is buffered, and the buffer is flushed before the program
// waits for input, so every question is seen before its answer is needed.
// A failed write ends the program with a message and status 1.
//
// Before the dialogue, the command line is answered as every command-line
// program answers it: --help, --version, and on Windows /? besides.
#pragma once

#include <optional>

#include "input.h"
#include "output.h"

namespace console {

extern output standard_output;  // the buffer in front of standard output
extern input standard_input;    // standard input, taken in a line at a time

// Names the program in its messages; call before anything else.
void begin(const char* program);

// What --help says of a program besides its options. Each text is its own,
// in Windows-1252; a line feed inside one starts a new line of the help.
struct help {
  const char* purpose;    // what the program does, ended by a line feed
  const char* completed;  // what exit status 0 means
  const char* failed;     // what exit status 1 means
};

// Answers the command line, if there is one. With no argument, or with
// only "--", which ends the options, it returns nothing, and the dialogue
// begins. --help, --version (and on Windows /?)
// are answered on standard output, in the locale's character set; any
// other argument is named on standard error, with a pointer to --help.
// Returns the exit status to end with: 0 for an answer, 2 for a wrong
// argument.
std::optional<int> answer_command_line(int argc, const char* const* argv,
                                       const help& about);

// Asks for a key before the program ends, once all output has been seen.
void pause();

// Writes "program: message" as one line on standard error, after all output
// and on a line of its own on the user's terminal. `message` is a string
// literal in Windows-1252, as all the programs' texts are; it goes out in
// the character set of the user's locale on POSIX systems (UTF-8, or plain
// ASCII letters in the C locale), and as characters at a Windows console.
void complain(const char* message);

// Complains that standard input ran out before the dialogue's end: that it
// ended (`message`), or that it could not be read, and the system's reason.
void complain_input_ran_out(const char* message);

// Writes everything printed so far and gives the exit status to return. On
// a POSIX terminal it ends the line the program left open, so that the
// shell's prompt starts on a line of its own.
int end(int status = 0);

}  // namespace console
