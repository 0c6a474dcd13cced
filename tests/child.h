// Runs the built programs as their users do: fed from a pipe or a file, or
// in a conversation over pipes or a pseudo-terminal. Every run has a
// deadline and a cap on what it may write: past either, the program is
// ended and the test fails, naming the input.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace testing_support {

using namespace std::chrono_literals;

// A program and its arguments; the first may be a launcher such as wine64.
using command = std::vector<std::string>;

// Changes to a program's environment: "NAME=value" sets, "NAME" unsets.
using environment_changes = std::vector<std::string>;

// `text` as a terminal, or a Windows text stream, writes it: CR LF for each
// line feed.
std::string with_crlf(std::string_view text);

// Counts the places where `text` stands in `out`.
int occurrences(std::string_view out, std::string_view text);

// Where a run's standard input comes from: one of these.
namespace input {
struct piped {  // written into a pipe
  std::string text;                         // what is written
  std::chrono::milliseconds delay{};        // nothing comes for this long
  bool nonblocking = false;                 // the program's end left so
};
struct file {  // a regular file that holds `text`
  std::string text;
};
struct open_file {  // a file the test opened, sharing its offset
  int fd;
};
struct named {  // the file at `path`, such as the folder /
  std::string path;
};
struct none {};  // no standard input at all
}  // namespace input
using standard_input = std::variant<input::piped, input::file,
                                    input::open_file, input::named, input::none>;

// Where a run's standard output goes: one of these.
namespace output {
struct captured {};  // a pipe that the test reads to its end
struct reader_stops {  // a pipe whose reader closes it after `after` bytes
  std::size_t after;
};
struct slow_reader {  // a non-blocking pipe, read with a pause now and then
  std::size_t pause_every;  // bytes between pauses
};
struct named {  // the file at `path`, such as /dev/full
  std::string path;
};
struct none {};  // no standard output at all
}  // namespace output
using standard_output = std::variant<output::captured, output::reader_stops,
                                     output::slow_reader, output::named,
                                     output::none>;

// How a finished run is started and watched.
struct run_options {
  standard_output out = output::captured{};  // where standard output goes
  std::size_t address_space_limit = 0;       // bytes, 0 for none
  bool sigpipe_ignored = false;      // started with SIGPIPE ignored, not as
                                     // shells leave it
  environment_changes environment{};         // changes to the environment,
                                             // whose locale is C.UTF-8
  std::chrono::milliseconds deadline = 30s;  // ended and failed past it
  std::size_t output_cap = 8U << 20;  // bytes of output and error together
                                      // past which it is ended and failed
};

// What a finished run left behind.
struct run_result {
  std::string out;       // standard output, as far as it was read
  std::string err;       // standard error
  int status = -1;       // exit status, or 128 plus the ending signal
  long peak_memory_kib = 0;  // largest resident set (the test's own, if
                             // larger: the program starts as its copy)
  std::chrono::milliseconds elapsed{};  // from start to end
};

// Runs `program` to its end with `in` as its standard input.
run_result run(const command& program, const standard_input& in,
               const run_options& options = {});

// Runs `program` to its end with `answers` written into a pipe.
inline run_result run(const command& program, std::string_view answers,
                      const run_options& options = {}) {
  return run(program, input::piped{std::string(answers)}, options);
}

// Which standard streams of a conversation's program are the terminal.
struct on_terminal {
  bool in = true;   // standard input: what is typed
  bool out = true;  // standard output
  bool err = true;  // standard error
};

// How a conversation's program is started.
struct conversation_options {
  environment_changes environment{};  // changes to the C locale's
                                      // environment it gets
  bool raw = false;  // a raw terminal turns nothing the program writes or
                     // reads into anything else (no CR added to LF, no
                     // line editing, no echo), as one that drives the
                     // terminal itself wants
  bool job_control = false;  // on a terminal, started as a shell with job
                             // control starts it: Ctrl-Z stops it, and the
                             // shell continues it a second later
  on_terminal streams{};     // with a terminal: which streams are on it;
                             // the others are pipes
  bool input_nonblocking = false;  // standard input, a pipe, left
                                   // non-blocking by whoever started it
  std::vector<int> ignored_signals{};  // signals it starts with ignored, as
                                      // under nohup
  std::size_t output_cap = 8U << 20;  // bytes seen past which the program
                                      // is ended and the test fails
};

// A running program that is answered as it asks, the way a person would.
class conversation {
 public:
  // Starts `program` with a pseudo-terminal, or else on pipes alone.
  conversation(const command& program, bool with_terminal,
               const conversation_options& how = {});
  ~conversation();
  conversation(const conversation&) = delete;
  conversation& operator=(const conversation&) = delete;

  // Waits until everything seen so far ends with `text` and nothing more
  // comes for a moment, which is what a program waiting for input shows.
  // Where standard output is a terminal that is not raw, each line feed of
  // `text` is expected as CR LF.
  bool expect(std::string_view text, std::chrono::milliseconds patience = 10s);

  // Types `text`.
  void send(std::string_view text);

  // Waits until everything seen so far holds `text` `times` times over;
  // false if it never does. For programs that also write terminal controls.
  bool expect_somewhere(std::string_view text, int times = 1,
                        std::chrono::milliseconds patience = 20s);

  // Whether the program is still running.
  bool running();

  // Whether the program is stopped (as by Ctrl-Z) rather than running.
  bool stopped();

  // Sends `signal_number` to the program.
  void signal(int signal_number) const;

  // Waits for the program's end; its status, or 128 plus the ending signal.
  // Past `deadline` the program is ended and the test fails.
  int wait(std::chrono::milliseconds deadline = 20s);

  // The terminal's local mode flags now (ECHO, ICANON, ...).
  unsigned long terminal_flags() const;

  std::string seen;  // everything the program has written so far, on the
                     // terminal and its pipes alike

 private:
  // Takes in what the program has written within `patience`; false if none.
  bool take_output(std::chrono::milliseconds patience);

  pid_t pid_ = -1;               // the program (or the shell that runs it)
  int to_program_ = -1;          // what we type goes in here
  std::vector<int> from_program_;  // what it writes comes out of these
  int terminal_ = -1;            // the terminal's own end, kept to read its
                                 // settings
  int status_ = -1;              // set once the program has ended
  bool crlf_ = false;            // whether its output shows LF as CR LF
  std::size_t output_cap_;       // see conversation_options
};

}  // namespace testing_support
