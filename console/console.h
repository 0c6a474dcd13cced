// The console of a dialogue program: its questions go to standard output,
// its answers come from standard input, its complaints go to standard error.
//
// Standard output is written through one buffer that is drained before the
// program waits for input, so every question is seen before its answer is
// needed. A failed write ends the program with a message and status 1.
#pragma once

#include "input.h"
#include "output.h"

namespace console {

extern output standard_output;  // the buffer in front of standard output
extern input standard_input;    // standard input, taken in a line at a time

// Names the program in its messages; call before anything else.
void begin(const char* program);

// Asks for a key before the program ends, once all output has been seen.
void pause();

// Writes "program: message" as one line on standard error, after all output.
void complain(const char* message);

// Explains why the dialogue ended early: standard input ended (`message`),
// or it could not be read.
void complain_of_end(const char* message);

// Writes everything printed so far and gives the exit status to return.
int end(int status = 0);

}  // namespace console
