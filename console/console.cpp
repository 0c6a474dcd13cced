#include "console.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform.h"

namespace console {
namespace {

// The program's name, at the start of each message.
const char* program_name = "";

// Whether the last write to the user's terminal left its line open, until
// the program or an answer typed with Enter ends it. Every write and read
// of the standard streams passes through `note_written` or `note_read`. A
// message always ends its line: only standard output leaves one open.
bool line_left_open = false;

// Notes `count` bytes (never none) written to the standard stream `stream`.
void note_written(int stream, const char* bytes, std::size_t count) {
  if (platform::is_terminal(stream)) line_left_open = bytes[count - 1] != '\n';
}

// Notes `count` bytes (never none) read from standard input: on a
// terminal, a line feed is the Enter that ended an answer, echoed as the end
// of its line.
void note_read(const char* bytes, std::size_t count) {
  // A line longer than a read takes ends only with the read of its end.
  if (platform::is_terminal(0) && bytes[count - 1] == '\n')
    line_left_open = false;
}

// Hands a message to standard error, as far as it can be written.
void write_to_standard_error(void* /*context*/, const char* bytes,
                             std::size_t count) {
  note_written(2, bytes, count);
  platform::write_error(bytes, count);
}

// Room for output not yet written, and for input not yet read, each of
// a pipe's size: static, so that they cost nothing in the program file and
// nothing at start-up. A message needs far less.
std::array<char, 65536> output_room;
std::array<char, 65536> input_room;
std::array<char, 256> error_room;
static_assert(output_room.size() >= output_buffer_minimum);
static_assert(input_room.size() >= input_buffer_minimum);
static_assert(error_room.size() >= output_buffer_minimum);
static_assert(output_room.size() <= INT_MAX && input_room.size() <= INT_MAX);

// The buffer in front of standard error, for messages.
constinit output standard_error{.write = write_to_standard_error,
                                .buffer = error_room};

// Starts a message on standard error, "program: ", after all output and on
// a line of its own on the user's terminal.
void start_message() {
  flush(standard_output);
  standard_error.own_text = platform::error_text_form();
  if (line_left_open && platform::is_terminal(2))
    print(standard_error, "\n");
  print(standard_error, typed{program_name}, ": ");
}

// Ends the message and writes it.
void end_message() {
  print(standard_error, "\n");
  flush(standard_error);
}

// Complains of a read or write that failed: `message`, then the system's
// reason, as "program: message: reason".
void complain_of_failure(const char* message) {
  start_message();
  put_own(standard_error, {message, std::strlen(message)});
  // A failure lacks a reason where a write of some bytes wrote none, and
  // said nothing (a file system may), or where the system has no words for
  // its code.
  if (const char* reason = platform::failure_reason(); reason != nullptr)
    print(standard_error, ": ", typed{reason});
  end_message();
}

// Ends the program once standard output cannot be written. What its
// buffer still holds is dropped first, so that the message's flush has
// nothing of it to write again.
[[noreturn]] void give_up_on_output() {
  standard_output.used = 0;
  complain_of_failure("no se pudo escribir en la salida est\xE1ndar");
  std::exit(EXIT_FAILURE);
}

// Hands buffered output to standard output, or ends the program.
void write_to_standard_output(void* /*context*/, const char* bytes,
                              std::size_t count) {
  note_written(1, bytes, count);
  if (!platform::write_output(bytes, count)) give_up_on_output();
}

// Fetches more of standard input, once every question so far is out.
std::ptrdiff_t fill_from_standard_input(void* /*context*/, char* into,
                                        std::size_t room) {
  flush(standard_output);
  const std::ptrdiff_t got = platform::read_input(into, room);
  if (got > 0) note_read(into, static_cast<std::size_t>(got));
  return got;
}

}  // namespace

constinit output standard_output{.write = write_to_standard_output,
                                 .buffer = output_room};
constinit input standard_input{.fill = fill_from_standard_input,
                               .buffer = input_room};

void begin(const char* program) {
  program_name = program;
  standard_output.own_text = platform::prepare_streams();
  standard_input.in_utf8 = platform::input_in_utf8();
}

namespace {

// The version, as GNU programs give it: the program, its package and
// version, then the copyright and the licence.
void show_version() {
  output& out = standard_output;
  print(out, typed{program_name}, " (" RELEASE_PACKAGE ") " RELEASE_VERSION "\n");
  print(out, "Copyright (C) " RELEASE_COPYRIGHT "\n");
  print(out, "Licencia MIT: <https://opensource.org/licenses/MIT>.\n");
  print(out, "Esto es software libre: usted es libre de cambiarlo y "
             "redistribuirlo.\n");
  print(out, "No hay NINGUNA GARANT\xCD" "A, hasta donde lo permite la ley.\n");
}

// Adds one option of --help, its name in a column of its own.
void show_option(std::string_view option, std::string_view meaning) {
  constexpr std::size_t column = 11;
  print(standard_output, "  ");
  put(standard_output, option.data(), option.size());
  for (std::size_t width = option.size(); width < column; ++width)
    print(standard_output, " ");
  put_own(standard_output, meaning);
  print(standard_output, "\n");
}

// The help: how the program is called, what it does, its options, what
// its exit statuses mean, and where the whole manual is.
void show_help(const help& about) {
  output& out = standard_output;
  print(out, "Uso: ", typed{program_name}, " [OPCI\xD3N]\n");
  put_own(out, about.purpose);
  print(out, "\nOpciones:\n");
  show_option("--help", "muestra esta ayuda y termina");
  show_option("--version", "muestra la versi\xF3n y termina");
  if constexpr (!platform::own_help_option.empty())
    show_option(platform::own_help_option, "lo mismo que --help");
  print(out, "\nEstado de salida:\n  0  ");
  put_own(out, about.completed);
  print(out, "\n  1  ");
  put_own(out, about.failed);
  print(out, "\n  2  la orden lleva un par\xE1metro que no es ninguna opci\xF3n\n");
  print(out, "\nEl manual completo: ");
  platform::name_the_manual(out, program_name);
  print(out, "\n");
}

// What an argument that the programs do not take is: an option they do not
// know, or, after "--", an operand, of which they take none.
enum class refused : std::uint8_t { option, operand };

// Names such an argument, with a pointer to --help, and gives the exit
// status for it.
int refuse(const char* argument, refused as) {
  start_message();
  if (as == refused::operand)
    print(standard_error, "operando extra \xAB", typed{argument}, "\xBB");
  else
    print(standard_error, "\xAB", typed{argument}, "\xBB no es ninguna opci\xF3n");
  print(standard_error, " (v\xE9" "ase \xAB", typed{program_name}, " --help\xBB)");
  end_message();
  return 2;
}

}  // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv,
                                       const help& about) {
  if (argc < 2) return std::nullopt;
  // The first "--" ends the options; the programs take no operand after it.
  if (std::string_view{argv[1]} == "--") {
    if (argc == 2) return std::nullopt;
    return refuse(argv[2], refused::operand);
  }
  const std::string_view argument = argv[1];
  constexpr bool has_own_help_option = !platform::own_help_option.empty();
  const bool asks_for_help =
      argument == "--help" || (has_own_help_option && argument == platform::own_help_option);
  if (asks_for_help || argument == "--version") {
    // Read by a person, also through a pipe: in the locale's characters.
    standard_output.own_text = platform::error_text_form();
    if (asks_for_help)
      show_help(about);
    else
      show_version();
    return 0;
  }
  return refuse(argv[1], refused::option);
}

void pause() {
  flush(standard_output);
  platform::pause(standard_output);
  line_left_open = false;  // the pause ends its line
}

void complain(const char* message) {
  start_message();
  put_own(standard_error, {message, std::strlen(message)});
  end_message();
}

void complain_input_ran_out(const char* message) {
  if (standard_input.state == input_state::failed)
    complain_of_failure("no se pudo leer la entrada est\xE1ndar");
  else
    complain(message);
}

int end(int status) {
  flush(standard_output);
  // The shell's prompt that follows starts on a line of its own.
  if (platform::prompt_follows_on_the_same_line && line_left_open)
    write_to_standard_output(nullptr, "\n", 1);
  return status;
}

}  // namespace console
