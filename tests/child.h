// Runs the built programs as their users do: fed from a pipe or a file, or
// in a conversation over a pipe pair or a pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A program and its arguments; the first may be a launcher such as wine64.
using command = std::vector<std::string>;

// Changes to a program's environment: "NAME=value" sets, "NAME" unsets.
using environment_changes = std::vector<std::string>;

// How a finished run is fed and where its output goes.
struct run_options {
  bool input_from_file = false;        // a regular file instead of a pipe
  bool input_closed = false;           // no standard input at all
  int input_file = -1;                 // an open file to read instead
  std::string output_path{};           // a file to write to, such as /dev/full
  bool output_closed = false;          // no standard output at all
  std::size_t address_space_limit = 0; // bytes, 0 for none
  std::size_t reader_stops_after = 0;  // output goes to a pipe whose reader
                                       // closes it after this many bytes
  bool sigpipe_ignored = false;        // started with SIGPIPE ignored
  std::string input_path{};            // a file to read instead, such as /
  bool input_nonblocking = false;      // the input pipe left non-blocking
  std::chrono::milliseconds input_delay{};  // the input pipe gets nothing
                                            // for this long
  bool output_nonblocking = false;     // output goes to a non-blocking pipe
  std::size_t reader_pause_every = 0;  // its reader pauses a moment after
                                       // each this many bytes (0: never)
  environment_changes environment{};   // changes to the environment
};

// What a finished run left behind.
struct run_result {
  std::string out;       // standard output
  std::string err;       // standard error
  int status = -1;       // exit status, or 128 plus the ending signal
  long peak_memory_kib;  // largest resident set, or the test's own if larger
  std::chrono::milliseconds elapsed{};  // from start to end
};

// Counts the places where `text` stands in `out`.
int occurrences(std::string_view out, std::string_view text);

// Runs `program` to its end with `input` as its standard input.
run_result run(const command& program, std::string_view input,
               const run_options& options = {});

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
};

// A running program that is answered as it asks, the way a person would.
class conversation {
 public:

  // Starts `program` on a pseudo-terminal, or else on a pair of pipes.
  conversation(const command& program, bool on_terminal,
               const conversation_options& how = {});
  conversation(const std::string& program, bool on_terminal)
      : conversation(command{program}, on_terminal) {}
  ~conversation();
  conversation(const conversation&) = delete;
  conversation& operator=(const conversation&) = delete;

  // Waits until everything seen so far ends with `text` and nothing more
  // comes for a moment, which is what a program waiting for input shows.
  // On a terminal that is not raw, each line feed of `text` is expected as
  // CR LF.
  bool expect(std::string_view text,
              std::chrono::milliseconds patience = std::chrono::seconds(10));

  // Types `text`.
  void send(std::string_view text);

  // Waits until everything seen so far holds `text` `times` times over;
  // false if it never does. For programs that also write terminal controls.
  bool expect_somewhere(std::string_view text, int times = 1,
                        std::chrono::milliseconds patience =
                            std::chrono::seconds(20));

  // Whether the program is still running.
  bool running();

  // Whether the program is stopped (as by Ctrl-Z) rather than running.
  bool stopped();

  // Waits for the program's end; its status, or 128 plus the ending signal.
  int wait();

  // The terminal's local mode flags now (ECHO, ICANON, ...).
  unsigned long terminal_flags() const;

  std::string seen;  // everything the program has written so far

 private:
  // Takes in what the program has written within `patience`; false if none.
  bool take_output(std::chrono::milliseconds patience);

  pid_t pid_ = -1;       // the program
  int to_program_ = -1;  // what we type goes in here
  int from_program_ = -1;  // what it writes comes out here
  int terminal_ = -1;    // the terminal's own end, kept to read its settings
  int status_ = -1;      // set once the program has ended
  bool on_terminal_;     // whether it runs on a pseudo-terminal
  bool raw_ = false;     // whether that terminal is raw
};

}  // namespace testing_support
