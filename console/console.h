// The console of a dialogue program: its questions go to standard output,
// its answers come from standard input, its complaints go to standard error.
//
// Standard output is written through one buffer that is drained before the
// program waits for input, so every question is seen before its answer is
// needed. A failed write ends the program with a message and status 1.
#pragma once

#include <cstdint>
#include <span>

#include "input.h"
#include "output.h"

namespace console {

namespace streams {
extern output standard_output;  // the buffer in front of standard output
extern input standard_input;    // standard input, a line at a time
}  // namespace streams

// The buffer in front of standard output.
inline output& standard_output() { return streams::standard_output; }

// Standard input, taken in a line at a time.
inline input& standard_input() { return streams::standard_input; }

// Names the program in its messages; call before anything else.
void begin(const char* program);

// Writes each part in turn to standard output: texts and integers (always
// inlined, as the `print` it hands them to).
template <class... Parts>
[[gnu::always_inline]] inline void print(const Parts&... parts) {
  print(standard_output(), parts...);
}

// Drops what is left of the line typed last.
inline void discard_pending() { discard_pending(standard_input()); }

// Reads a line of standard input into `field`.
inline answer read_line(std::span<char> field) {
  return read_line(standard_input(), field);
}

// Reads a word of standard input into `field`.
inline answer read_word(std::span<char> field) {
  return read_word(standard_input(), field);
}

// Reads an integer from standard input.
inline answer read_int(std::int32_t& value) {
  return read_int(standard_input(), value);
}

// Writes everything printed so far; on failure, ends the program.
void flush();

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
