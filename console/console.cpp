#include "console.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace console {
namespace {

// The program's name, at the start of each message.
const char* program_name = "";

// Ends the program once standard output cannot be written.
[[noreturn]] void give_up_on_output() {
  standard_output.failed = true;
  complain("no se pudo escribir en la salida estandar");
  std::exit(EXIT_FAILURE);
}

// Hands buffered output to standard output, or ends the program.
bool drain_to_standard_output(void* /*context*/, const char* bytes,
                              std::size_t count) {
  if (!platform::write_output(bytes, count)) give_up_on_output();
  return true;
}

// Whether standard input failed, rather than ended.
bool input_failed = false;

// Fetches more of standard input, once every question so far is out. A
// failed read ends the input too, and is remembered for the message.
std::size_t fill_from_standard_input(void* /*context*/, char* into,
                                     std::size_t room) {
  flush(standard_output);
  const std::ptrdiff_t got = platform::read_input(into, room);
  if (got >= 0) return static_cast<std::size_t>(got);
  input_failed = true;
  return 0;
}

// Room for output not yet written, and for input not yet consumed, each of
// a pipe's size: static, so that they cost nothing in the program file and
// nothing at start-up.
std::array<char, 65536> output_room;
std::array<char, 65536> input_room;
static_assert(output_room.size() >= output_buffer_minimum);
static_assert(input_room.size() >= input_buffer_minimum);

}  // namespace

constinit output standard_output{.drain = drain_to_standard_output,
                                 .buffer = output_room};
constinit input standard_input{.fill = fill_from_standard_input,
                               .buffer = input_room};

void begin(const char* program) {
  program_name = program;
  standard_output.own_text_in_utf8 = platform::prepare_streams();
}

void pause() {
  flush(standard_output);
  if (!platform::pause()) give_up_on_output();
}

void complain(const char* message) {
  if (!standard_output.failed) flush(standard_output);
  // On a shared terminal, the message starts on a line of its own.
  const bool mid_line =
      standard_output.last != '\n' && platform::output_shares_terminal();
  if (mid_line) platform::write_error("\n", 1);
  platform::write_error(program_name, std::strlen(program_name));
  platform::write_error(": ", 2);
  platform::write_error(message, std::strlen(message));
  platform::write_error("\n", 1);
}

void complain_of_end(const char* message) {
  complain(input_failed ? "no se pudo leer la entrada estandar" : message);
}

int end(int status) {
  flush(standard_output);
  return status;
}

}  // namespace console
