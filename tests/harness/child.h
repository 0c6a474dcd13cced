// Runs the built programs as their users do: fed from a pipe or a file, or
// in a conversation over pipes or a pseudo-terminal. Every run has a
// deadline and a cap on what it may write: past either, the program is
// ended and the test fails, naming the input.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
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

// A file that the build made for the tests: `path` is where it lies from
// the folder of this test program, so that a copy of the test program
// with its files, as a build that shares them takes, runs its own.
std::string built_file(const char* path);

// Where a run's standard input comes from: one of these.
namespace input {
struct piped {  // written into a pipe
  std::string text;             // what is written
  bool once_waited_for = false;  // nothing comes until the program is seen
                                 // waiting for it
  bool nonblocking = false;     // the program's end left so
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
struct slow_reader {  // a non-blocking pipe that its reader leaves full
  std::size_t pause_every;  // after each this many bytes, until the program
                            // waits on it (or on its input), or ends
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
  bool measure_memory = false;  // the program's own peak memory measured
  std::chrono::milliseconds deadline = 30s;  // ended and failed past it
  std::size_t output_cap = 8U << 20;  // bytes of output and error together
                                      // past which it is ended and failed
};

// What a finished run left behind.
struct run_result {
  std::string out;       // standard output, as far as it was read
  std::string err;       // standard error
  int status = -1;       // exit status, or 128 plus the ending signal
  long peak_memory_kib = 0;  // the program's largest resident set, when
                             // measured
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
  environment_changes environment{};  // changes to the environment,
                                      // whose locale is C.UTF-8
  bool raw = false;  // a raw terminal turns nothing the program writes or
                     // reads into anything else (no CR added to LF, no
                     // line editing, no echo), as one that drives the
                     // terminal itself wants
  bool min_and_time_zero = false;  // the terminal's MIN and TIME left at 0
                                   // (`stty min 0 time 0`), as a program
                                   // may leave them: a read without line
                                   // editing then returns at once, key or
                                   // no key
  bool job_control = false;  // on a terminal, started as a shell with job
                             // control starts it: Ctrl-Z stops it, and
                             // `continue_job` is the shell's fg
  on_terminal streams{};     // with a terminal: which streams are on it;
                             // the others are pipes
  bool input_nonblocking = false;   // standard input, a pipe, left
                                    // non-blocking by whoever started it
  bool output_nonblocking = false;  // standard output, a pipe, likewise
  std::vector<int> ignored_signals{};  // signals it starts with ignored, as
                                      // under nohup
  std::size_t output_cap = 8U << 20;  // bytes seen past which the program
                                      // is ended and the test fails
};

// Whether this process may see in which system call a program of its
// sleeps (/proc/PID/syscall, which kernel.yama.ptrace_scope of 2 or more
// hides): the waits of a conversation, and a slow reader, watch for it.
bool sleeps_are_visible();

class child;  // a started program: its descriptors, its output, its end

// A running program that is answered as it asks, the way a person would.
// Every wait below watches for something the program shows (output, its
// state) and gives up at its deadline.
class conversation {
 public:
  // Starts `program` with a pseudo-terminal, or else on pipes alone.
  conversation(const command& program, bool with_terminal,
               const conversation_options& how = {});
  ~conversation();
  conversation(const conversation&) = delete;
  conversation& operator=(const conversation&) = delete;

  // Waits until everything seen so far ends with `text` and the program
  // waits for input, or has ended. Where standard output is a terminal
  // that is not raw, each line feed of `text` is expected as CR LF.
  bool expect(std::string_view text, std::chrono::milliseconds patience = 10s);

  // Types `text`.
  void send(std::string_view text);

  // Waits until everything seen so far holds `text` `times` times over;
  // false if it never does. For programs that also write terminal controls.
  bool expect_somewhere(std::string_view text, int times = 1,
                        std::chrono::milliseconds patience = 20s);

  // Stops reading what the program writes, as a reader that is busy
  // elsewhere, until `resume_reading`: its output fills the pipe.
  void pause_reading();
  void resume_reading();

  // How many times the program has gone to sleep so far: one more each
  // time it waits, stops, or is woken and waits again.
  long times_asleep() const;

  // Whether the program is asleep in a read, a write or a wait for one of
  // its streams.
  bool waiting_on_a_stream() const;

  // Waits until the program waits on one of its streams, having gone to
  // sleep more than `after` times (see `times_asleep`); false if it never does.
  // Output is read meanwhile, unless reading is paused.
  bool wait_until_waiting_on_a_stream(long after = -1,
                          std::chrono::milliseconds patience = 10s);

  // Whether the program is asleep in a wait for room in its output: a
  // write, or a wait for a stream to be ready, but not a read. (For
  // random_diagonal once it has its size: it reads nothing more.)
  bool waiting_for_room() const;

  // Waits until `waiting_for_room`; false if it never is. Nothing is read
  // meanwhile: call after `pause_reading`.
  bool wait_until_waiting_for_room(std::chrono::milliseconds patience = 10s);

  // Waits until the program waits for a key in a way that nothing but a key
  // (or a signal) can end: asleep in a read of its standard input, the
  // terminal, set to return nothing before one byte comes and to set no
  // time limit (not canonical, VMIN 1 or more, VTIME 0). False if it never
  // does.
  bool wait_until_waiting_for_a_key(std::chrono::milliseconds patience = 10s);

  // Waits until the program is stopped (as by Ctrl-Z or SIGSTOP).
  bool wait_until_stopped(std::chrono::milliseconds patience = 10s);

  // Waits until the program stops or ends: true if it stopped. Past
  // `deadline` with neither, the test fails, showing the state last seen.
  bool wait_for_stop_or_end(std::chrono::milliseconds deadline = 20s);

  // Continues the stopped job in the foreground, as the shell's fg does,
  // and waits until it runs again.
  void continue_job();

  // Whether the program is still running (or stopped), not ended.
  bool running();

  // Sends `signal_number` to the program (under a job shell, to its job).
  void signal(int signal_number) const;

  // Waits for the program's end; its status, or 128 plus the ending signal.
  // Past `deadline` the program is ended and the test fails.
  int wait(std::chrono::milliseconds deadline = 20s);

  // The descriptors that the program holds open, in order.
  std::vector<int> descriptors() const;

  // The terminal's local mode flags now (ECHO, ICANON, ...).
  unsigned long terminal_flags() const;

  std::string seen;  // everything the program has written so far, on the
                     // terminal and its pipes alike

 private:
  // The program itself: under a job shell, the job in the foreground.
  pid_t program() const;

  std::unique_ptr<child> child_;  // the program (or the shell that runs it)
  std::string terminal_path_;  // the program's terminal, opened by name
                               // to read its settings
  int master_ = -1;     // the test's end of the terminal, kept by the child
  bool crlf_ = false;   // whether its output shows LF as CR LF
  bool job_control_ = false;  // whether a job shell runs it
};

}  // namespace testing_support
