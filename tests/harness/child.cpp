#include "child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "shell_status.h"

extern char** environ;

namespace testing_support {
namespace {

using clock = std::chrono::steady_clock;

// The locale that every program starts in, unless its test changes it: a
// UTF-8 one, as nearly every system has now, with no LANGUAGE, the
// caller's list of languages, which the C library's messages follow
// before the locale's (a Spanish system's may name es).
const environment_changes locale_by_default = {"LC_ALL=C.UTF-8", "LANGUAGE"};

// Stops the test with a message when a system call fails.
void check(bool ok, const char* what) {
  if (!ok)
    throw std::runtime_error(std::string(what) + " failed: " + std::strerror(errno));
}

// How the runs of the test under way ended, newest last: shown with its
// first failure, so that a program that could not be started, or ended
// without a word, says why (what its launcher printed, its status or
// signal).
std::deque<std::string> runs_of_this_test;

// Notes how a run of `program` ended: with `status` (128 plus the signal
// that ended it, where one did), having written `written` bytes of
// output, and `errors` (on standard error, or the end of all it wrote).
void note_how_it_ended(const std::string& program, int status,
                       std::size_t written, const std::string& errors) {
  std::string ended = status > 128 && status < 128 + NSIG
                          ? "ended by signal " + std::to_string(status - 128) +
                                " (" + strsignal(status - 128) + ")"
                          : "exit status " + std::to_string(status);
  runs_of_this_test.push_back(
      program + ": " + ended + ", " + std::to_string(written) +
      " bytes of output; its last words: " +
      ::testing::PrintToString(errors.substr(errors.size() - std::min<std::size_t>(errors.size(), 2000))));
  if (runs_of_this_test.size() > 3) runs_of_this_test.pop_front();
}

// Shows the notes above with a test's first failure.
class how_runs_ended : public ::testing::EmptyTestEventListener {
  bool shown_ = false;
  void OnTestStart(const ::testing::TestInfo& /*test*/) override {
    runs_of_this_test.clear();
    shown_ = false;
  }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed() || shown_ || runs_of_this_test.empty()) return;
    shown_ = true;
    std::cout << "How the test's last runs ended:\n";
    for (const std::string& run : runs_of_this_test) std::cout << "  " << run << "\n";
  }
};

const bool how_runs_ended_is_shown = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new how_runs_ended);
  return true;
}();

}  // namespace

// A file descriptor of ours, closed when it goes: outside the anonymous
// namespace, as the fields of `child` are.
class descriptor {
 public:
  descriptor() = default;
  explicit descriptor(int fd) : fd_(fd) {}
  ~descriptor() { close(); }
  descriptor(descriptor&& other) noexcept : fd_(other.release()) {}
  descriptor& operator=(descriptor&& other) noexcept {
    close();
    fd_ = other.release();
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void close() {
    if (fd_ >= 0) ::close(release());
  }

 private:
  int fd_ = -1;  // the descriptor, or -1
};

namespace {

// A pipe: what is written into `write_end` comes out of `read_end`.
struct pipe_pair {
  descriptor read_end;   // the reading side
  descriptor write_end;  // the writing side
};
pipe_pair make_pipe() {
  int ends[2];
  check(pipe2(ends, O_CLOEXEC) == 0, "pipe");
  return {descriptor(ends[0]), descriptor(ends[1])};
}

// Makes `fd` non-blocking.
void set_nonblocking(int fd) {
  check(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0, "fcntl");
}

// Writes all of `text` to `fd`; gives up quietly when the reader has gone.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t done = write(fd, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(done));
  }
}

// What posix_spawn is handed: the arguments and this environment with
// `changes` made, all built before the program starts.
struct spawn_strings {
  std::vector<std::string> arguments;    // the command
  std::vector<std::string> environment;  // NAME=value each
  std::vector<char*> argv;               // pointers into `arguments`
  std::vector<char*> envp;               // pointers into `environment`

  spawn_strings(const command& program, const environment_changes& changes)
      : arguments(program) {
    for (char** variable = environ; *variable != nullptr; ++variable)
      environment.emplace_back(*variable);
    for (const std::string& change : changes) {
      const std::string name = change.substr(0, change.find('='));
      std::erase_if(environment, [&](const std::string& variable) {
        return variable.starts_with(name + "=");
      });
      if (change.find('=') != std::string::npos) environment.push_back(change);
    }
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
  }
};

// posix_spawn's file actions and attributes, released when they go.
struct spawn_setup {
  posix_spawn_file_actions_t actions;  // the standard streams
  posix_spawnattr_t attributes;        // signals, session

  spawn_setup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~spawn_setup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  spawn_setup(const spawn_setup&) = delete;
  spawn_setup& operator=(const spawn_setup&) = delete;

  // Starts the program with signals as a shell at a terminal leaves them:
  // every one at its default action (but SIGPIPE, when `sigpipe_ignored`,
  // and those `ignored`, which keep this process's action), nothing
  // blocked; whatever this process was started with, such as the SIGHUP
  // that nohup ignores.
  pid_t start(spawn_strings& strings, bool sigpipe_ignored = false,
              short flags = 0, const std::vector<int>& ignored = {}) {
    sigset_t defaults;
    sigfillset(&defaults);
    if (sigpipe_ignored) sigdelset(&defaults, SIGPIPE);
    for (const int signal_number : ignored) sigdelset(&defaults, signal_number);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK));
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, strings.argv[0], &actions,
                                   &attributes, strings.argv.data(),
                                   strings.envp.data());
    if (failed != 0)
      throw std::runtime_error(std::string("posix_spawn of ") + strings.argv[0] +
                               " failed: " + std::strerror(failed));
    return pid;
  }
};

// What a run's input is, for a failure message.
std::string describe(const standard_input& in) {
  if (const auto* piped = std::get_if<input::piped>(&in))
    return ::testing::PrintToString(piped->text);
  if (const auto* file = std::get_if<input::file>(&in))
    return "a file of " + ::testing::PrintToString(file->text);
  if (const auto* named = std::get_if<input::named>(&in)) return named->path;
  if (std::holds_alternative<input::open_file>(in)) return "an open file";
  return "no standard input";
}

// A file in memory holding `text`, read from its start.
descriptor file_of(std::string_view text) {
  descriptor file(memfd_create("input", MFD_CLOEXEC));
  check(file.get() >= 0, "memfd_create");
  write_all(file.get(), text);
  lseek(file.get(), 0, SEEK_SET);
  return file;
}

// A copy of `fd` that closes on exec, as every descriptor of ours does.
descriptor copy_of(int fd) {
  descriptor copy(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  check(copy.get() >= 0, "fcntl F_DUPFD_CLOEXEC");
  return copy;
}

// The text of /proc/PID/`file`, or "" where there is none.
std::string proc_text(pid_t pid, const char* file) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
  descriptor in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return "";
  std::string text;
  char block[1024];
  for (ssize_t got; (got = read(in.get(), block, sizeof block)) > 0;)
    text.append(block, static_cast<std::size_t>(got));
  return text;
}

// The state of process `pid` as /proc shows it: 'R' running, 'S' asleep,
// 'T' stopped, 'Z' ended; '?' when it is gone.
char state_of(pid_t pid) {
  const std::string stat = proc_text(pid, "stat");
  const auto name_end = stat.rfind(')');  // its name may hold anything
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return '?';
  return stat[name_end + 2];
}

// The system call that process `pid` sleeps in, or -1 where it sleeps in
// none, or is not asleep.
long sleeping_call(pid_t pid) {
  if (state_of(pid) != 'S') return -1;
  const std::string call = proc_text(pid, "syscall");
  if (call.empty() || call.starts_with("running")) return -1;
  return std::strtol(call.c_str(), nullptr, 10);
}

// Whether the system call `number` waits on a stream: a read, a write, or
// a wait for one to be ready.
bool waits_on_a_stream(long number) {
  for (const long waits : {
#ifdef SYS_poll
           long{SYS_poll},
#endif
#ifdef SYS_select
           long{SYS_select},
#endif
           long{SYS_read}, long{SYS_write}, long{SYS_ppoll},
           long{SYS_pselect6},
           // a wait that a stop broke off, taken up again
           long{SYS_restart_syscall}}) {
    if (number == waits) return true;
  }
  return false;
}

// Whether process `pid` is asleep in a wait on one of its streams.
bool asleep_on_a_stream(pid_t pid) {
  return waits_on_a_stream(sleeping_call(pid));
}

// Whether the pipe read at `fd` holds so much that a write of PIPE_BUF
// bytes would not fit.
bool leaves_no_room(int fd) {
  int unread = 0;
  const int capacity = fcntl(fd, F_GETPIPE_SZ);
  return ioctl(fd, FIONREAD, &unread) == 0 && capacity - unread < PIPE_BUF;
}

// How many times process `pid` has gone to sleep of its own accord.
long times_asleep_of(pid_t pid) {
  const std::string status = proc_text(pid, "status");
  const auto at = status.find("\nvoluntary_ctxt_switches:");
  if (at == std::string::npos) return -1;
  return std::strtol(status.c_str() + at + 25, nullptr, 10);
}

}  // namespace

// A stream the test reads from the program, with where its bytes go.
struct program_output {
  descriptor from;               // the reading end, or -1 once done
  std::string* into;             // the text it adds to
  std::size_t stops_after = 0;   // closed after this many bytes (0: never)
  std::size_t pause_every = 0;   // left full after each this many (0: never)
  bool left_full = false;        // left unread until its pipe is full
};

// A started program, with every descriptor the test keeps of it. All of
// them close on exec, so that no later program inherits one, and all close
// here; a program still running when its child goes is ended. One loop,
// `pump`, feeds it, reads it, and watches for its end, a deadline and a cap
// on its output.
class child {
 public:
  // Starts the program of `strings` as `setup` says, with `childs_ends`
  // (the program's ends of its pipes) closed here once it has started.
  // `what` names the run in failure messages.
  child(spawn_strings& strings, spawn_setup& setup,
        std::vector<descriptor> childs_ends, std::string what,
        std::size_t output_cap, bool sigpipe_ignored = false, short flags = 0,
        const std::vector<int>& ignored = {})
      : what_(std::move(what)), output_cap_(output_cap) {
    pid_ = setup.start(strings, sigpipe_ignored, flags, ignored);
    childs_ends.clear();
    // Through syscall(): glibc 2.41 declares pidfd_open without C linkage.
    pidfd_ = descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    if (pidfd_.get() < 0) {
      ::kill(pid_, SIGKILL);
      reap();
      check(false, "pidfd_open");
    }
  }
  ~child() {
    if (status_ < 0) {
      ::kill(pid_, SIGKILL);
      reap();
    }
  }
  child(const child&) = delete;
  child& operator=(const child&) = delete;

  // The program (or the launcher that runs it).
  pid_t pid() const { return pid_; }

  // Reads `from` into `into` as the program writes it.
  program_output& read_from(descriptor from, std::string* into) {
    set_nonblocking(from.get());
    outputs_.push_back({std::move(from), into});
    return outputs_.back();
  }

  // Writes into `to` what `feed` is given; closes it once all is written
  // when `close_when_written`. With `once_waited_for`, nothing is written
  // until the program is seen asleep on a stream: on its input, for a
  // program whose output is read meanwhile.
  void feed_into(descriptor to, bool close_when_written,
                 bool once_waited_for = false) {
    set_nonblocking(to.get());
    feed_ = std::move(to);
    close_when_written_ = close_when_written;
    feed_held_ = once_waited_for;
  }
  void feed(std::string_view text) { to_write_.append(text); }
  bool fed() const { return to_write_.empty(); }

  // Keeps `fd` open as long as the program is watched.
  void keep(descriptor fd) { kept_.push_back(std::move(fd)); }

  // Whether what it writes is read, or left in the pipe.
  void keep_reading(bool reading) { reading_ = reading; }

  // The one loop: feeds the program, reads what it writes, and notes its
  // end, until `done` holds (true), or `until` comes or the program has
  // ended with all its output read before it does (false). Past the output
  // cap the program is ended and the test fails.
  template <class Done>
  bool pump(clock::time_point until, Done done) {
    for (;;) {
      if (done()) return true;
      if (finished()) return false;
      const auto now = clock::now();
      if (now >= until || overflowed_) return false;
      step(std::min(until, now + 10ms));
    }
  }

  // Whether the program has ended and everything it wrote is read.
  bool finished() const { return exited_ && !reading_any(); }

  // Whether the program has ended (its output may be unread yet), as the
  // system says now.
  bool exited() {
    pollfd ended{pidfd_.get(), POLLIN, 0};
    if (!exited_ && poll(&ended, 1, 0) > 0) exited_ = true;
    return exited_;
  }

  // Ends the program now.
  void kill() const { ::kill(pid_, SIGKILL); }

  // Waits for the program's end (after `finished`, or `kill`); its status.
  int reap() {
    if (status_ >= 0) return status_;
    int wait_status = 0;
    while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
    }
    status_ = shell_status(wait_status);
    exited_ = true;
    return status_;
  }

 private:
  // One turn of the loop, sleeping at most until `wake`.
  void step(clock::time_point wake) {
    const auto now = clock::now();
    if (feed_held_ && asleep_on_a_stream(pid_)) feed_held_ = false;
    const bool feeding = feed_.get() >= 0 && !feed_held_;
    if (feeding && to_write_.empty() && close_when_written_) feed_.close();
    for (program_output& r : outputs_) {
      if (r.left_full && (exited_ || leaves_no_room(r.from.get()) ||
                     asleep_on_a_stream(pid_)))
        r.left_full = false;
    }
    std::vector<pollfd> watched;
    watched.push_back({pidfd_.get(), POLLIN, 0});
    for (const program_output& r : outputs_)
      watched.push_back(
          {reading_ && !r.left_full ? r.from.get() : -1, POLLIN, 0});
    const bool writing = feed_.get() >= 0 && feeding && !to_write_.empty();
    watched.push_back({writing ? feed_.get() : -1, POLLOUT, 0});
    // Once the program has ended, what it wrote is all in the pipes.
    const auto wait = exited_ ? 0ms
                              : std::chrono::duration_cast<std::chrono::milliseconds>(
                                    wake - now) + 1ms;
    if (poll(watched.data(), watched.size(),
             static_cast<int>(std::max(wait, 0ms).count())) < 0) {
      check(errno == EINTR, "poll");
      return;
    }
    if ((watched[0].revents & POLLIN) != 0) exited_ = true;
    for (std::size_t i = 0; i < outputs_.size() && reading_; ++i) {
      program_output& r = outputs_[i];
      if (r.from.get() < 0 || r.left_full) continue;
      if (watched[i + 1].revents == 0 && !exited_) continue;
      char block[65536];
      const ssize_t got = read(r.from.get(), block, sizeof block);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (exited_) r.from.close();  // nothing more will come
        continue;
      }
      if (got <= 0) {  // its end, or, for a terminal, EIO once all have gone
        r.from.close();
        continue;
      }
      const std::size_t before = r.into->size();
      r.into->append(block, static_cast<std::size_t>(got));
      bytes_read_ += static_cast<std::size_t>(got);
      if (r.stops_after != 0 && r.into->size() >= r.stops_after) r.from.close();
      // A reader busy elsewhere: the program finds its output full.
      r.left_full = r.pause_every != 0 &&
               before / r.pause_every != r.into->size() / r.pause_every;
    }
    if (bytes_read_ > output_cap_ && !overflowed_) {
      overflowed_ = true;
      kill();
      ADD_FAILURE() << what_ << " wrote more than " << output_cap_
                    << " bytes, and was ended";
    }
    if (writing && (watched.back().revents & (POLLOUT | POLLERR)) != 0) {
      const ssize_t done = write(feed_.get(), to_write_.data(), to_write_.size());
      if (done > 0) {
        to_write_.erase(0, static_cast<std::size_t>(done));
      } else if (done < 0 && errno != EAGAIN && errno != EINTR) {
        feed_.close();  // the program closed its input
        to_write_.clear();
      }
    }
  }

  // Whether any of its streams is still being read.
  bool reading_any() const {
    return std::any_of(outputs_.begin(), outputs_.end(),
                       [](const program_output& r) {
                         return r.from.get() >= 0;
                       });
  }

  std::string what_;              // the run, for failure messages
  std::size_t output_cap_;        // bytes past which it is ended
  pid_t pid_ = -1;                // the program
  descriptor pidfd_;              // readable once it has ended
  std::deque<program_output> outputs_;  // its output streams, being read
  descriptor feed_;               // its input, or -1
  std::string to_write_;          // what is still to be written into it
  bool feed_held_ = false;        // nothing written until it waits
  bool close_when_written_ = false;  // see feed_into
  bool reading_ = true;           // see keep_reading
  bool exited_ = false;           // whether it has ended
  bool overflowed_ = false;       // whether it wrote past the cap
  std::size_t bytes_read_ = 0;    // bytes read from it so far
  int status_ = -1;               // its status, once reaped
  std::vector<descriptor> kept_;  // see keep
};

bool sleeps_are_visible() {
  static const bool visible = [] {
    spawn_strings strings({"/bin/sleep", "60"}, {});
    spawn_setup setup;
    const pid_t pid = setup.start(strings);
    const bool seen = !proc_text(pid, "syscall").empty();
    ::kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return seen;
  }();
  return visible;
}

std::string with_crlf(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

int occurrences(std::string_view out, std::string_view text) {
  int count = 0;
  for (auto at = out.find(text); at != std::string_view::npos;
       at = out.find(text, at + 1))
    ++count;
  return count;
}

std::string built_file(const char* path) {
  static const std::filesystem::path folder =
      std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return folder / path;
}

namespace {

// The child's end of its standard input, set up in `setup`; what the test
// writes into it (a pipe's writing end), if anything.
descriptor prepare_input(const standard_input& in, spawn_setup& setup,
                         std::vector<descriptor>& childs_ends) {
  auto& actions = setup.actions;
  if (const auto* piped = std::get_if<input::piped>(&in)) {
    pipe_pair feed = make_pipe();
    if (piped->nonblocking) set_nonblocking(feed.read_end.get());
    posix_spawn_file_actions_adddup2(&actions, feed.read_end.get(), 0);
    childs_ends.push_back(std::move(feed.read_end));
    return std::move(feed.write_end);
  }
  if (const auto* file = std::get_if<input::file>(&in)) {
    descriptor text_file = file_of(file->text);
    posix_spawn_file_actions_adddup2(&actions, text_file.get(), 0);
    childs_ends.push_back(std::move(text_file));
  } else if (const auto* open = std::get_if<input::open_file>(&in)) {
    // Only the program's standard input: no other program may get it.
    if ((fcntl(open->fd, F_GETFD) & FD_CLOEXEC) == 0)
      throw std::runtime_error("an open file handed over without close-on-exec");
    posix_spawn_file_actions_adddup2(&actions, open->fd, 0);
  } else if (const auto* named = std::get_if<input::named>(&in)) {
    posix_spawn_file_actions_addopen(&actions, 0, named->path.c_str(),
                                     O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, 0);
  }
  return {};
}

// A pipe whose writing end becomes the program's `fd`; its reading end,
// the test's.
descriptor pipe_from(int fd, spawn_setup& setup,
                     std::vector<descriptor>& childs_ends) {
  pipe_pair pipe = make_pipe();
  posix_spawn_file_actions_adddup2(&setup.actions, pipe.write_end.get(), fd);
  childs_ends.push_back(std::move(pipe.write_end));
  return std::move(pipe.read_end);
}

}  // namespace

run_result run(const command& program, const standard_input& in,
               const run_options& options) {
  signal(SIGPIPE, SIG_IGN);  // a program may stop reading early
  run_result result;
  spawn_setup setup;
  std::vector<descriptor> childs_ends;  // closed once it has started
  descriptor feed = prepare_input(in, setup, childs_ends);

  descriptor out;
  if (std::holds_alternative<output::captured>(options.out) ||
      std::holds_alternative<output::reader_stops>(options.out)) {
    out = pipe_from(1, setup, childs_ends);
  } else if (std::holds_alternative<output::slow_reader>(options.out)) {
    out = pipe_from(1, setup, childs_ends);
    set_nonblocking(childs_ends.back().get());
  } else if (const auto* named = std::get_if<output::named>(&options.out)) {
    posix_spawn_file_actions_addopen(&setup.actions, 1, named->path.c_str(),
                                     O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&setup.actions, 1);
  }
  descriptor err = pipe_from(2, setup, childs_ends);

  // The program's peak memory, measured by a small process between it and
  // this one, comes on a pipe of its own.
  command started = program;
  std::string peak;
  descriptor peak_from;
  if (options.measure_memory) {
    constexpr int report = 3;
    peak_from = pipe_from(report, setup, childs_ends);
    started.insert(started.begin(),
                   {built_file(PEAK_MEMORY_PATH), std::to_string(report)});
  }

  environment_changes changes = locale_by_default;
  changes.insert(changes.end(), options.environment.begin(),
                 options.environment.end());
  spawn_strings strings(started, changes);
  const auto started_at = clock::now();
  child running(strings, setup, std::move(childs_ends),
                program.back() + " (input: " + describe(in) + ")",
                options.output_cap, options.sigpipe_ignored);
  // Before any answer is written: the program can hold nothing large yet.
  if (options.address_space_limit != 0) {
    const rlimit limit{options.address_space_limit,
                       options.address_space_limit};
    check(prlimit(running.pid(), RLIMIT_AS, &limit, nullptr) == 0, "prlimit");
  }
  if (out.get() >= 0) {
    program_output& r = running.read_from(std::move(out), &result.out);
    if (const auto* stops = std::get_if<output::reader_stops>(&options.out))
      r.stops_after = stops->after;
    if (const auto* slow = std::get_if<output::slow_reader>(&options.out))
      r.pause_every = slow->pause_every;
  }
  running.read_from(std::move(err), &result.err);
  if (peak_from.get() >= 0) running.read_from(std::move(peak_from), &peak);
  if (feed.get() >= 0) {
    const auto* piped = std::get_if<input::piped>(&in);
    running.feed(piped->text);
    running.feed_into(std::move(feed), true, piped->once_waited_for);
  }

  const bool ended = running.pump(started_at + options.deadline,
                                  [&] { return running.finished(); });
  if (!ended) running.kill();
  result.status = running.reap();
  note_how_it_ended(program.back(), result.status, result.out.size(), result.err);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      clock::now() - started_at);
  if (!peak.empty()) result.peak_memory_kib = std::stol(peak);
  if (!ended && clock::now() >= started_at + options.deadline)
    ADD_FAILURE() << program.back() << " ran past its deadline of "
                  << options.deadline.count() << " ms, and was ended; input: "
                  << describe(in);
  return result;
}

conversation::conversation(const command& program, bool with_terminal,
                           const conversation_options& how)
    : job_control_(with_terminal && how.job_control) {
  ::signal(SIGPIPE, SIG_IGN);
  environment_changes changes = locale_by_default;
  changes.insert(changes.end(), how.environment.begin(), how.environment.end());
  command started = program;
  if (job_control_) started.insert(started.begin(), built_file(JOB_SHELL_PATH));
  spawn_strings strings(started, changes);
  spawn_setup setup;
  std::vector<descriptor> childs_ends;
  short flags = 0;
  const on_terminal streams =
      with_terminal ? how.streams : on_terminal{false, false, false};
  descriptor master;
  descriptor program_side;
  if (with_terminal) {
    int ends[2] = {-1, -1};
    check(openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) == 0,
          "openpty");
    master = descriptor(ends[0]);
    program_side = descriptor(ends[1]);
    fcntl(master.get(), F_SETFD, FD_CLOEXEC);
    fcntl(program_side.get(), F_SETFD, FD_CLOEXEC);
    if (how.raw || how.min_and_time_zero) {
      termios settings{};
      tcgetattr(program_side.get(), &settings);
      if (how.raw) cfmakeraw(&settings);
      if (how.min_and_time_zero) settings.c_cc[VMIN] = settings.c_cc[VTIME] = 0;
      tcsetattr(program_side.get(), TCSANOW, &settings);
    }
    // A session of its own, whose controlling terminal this one becomes
    // when it is opened by name.
    flags = POSIX_SPAWN_SETSID;
    const char* name = ttyname(program_side.get());
    check(name != nullptr, "ttyname");
    const std::string path = name;
    for (int fd = 0; fd < 3; ++fd) {
      const bool here = fd == 0 ? streams.in : fd == 1 ? streams.out : streams.err;
      const bool nonblocking =
          fd == 0 ? how.input_nonblocking : fd == 1 && how.output_nonblocking;
      if (here)
        posix_spawn_file_actions_addopen(
            &setup.actions, fd, path.c_str(),
            O_RDWR | (nonblocking ? O_NONBLOCK : 0), 0);
    }
    crlf_ = streams.out && !how.raw;
  }
  descriptor feed;
  if (streams.in) {
    feed = copy_of(master.get());
  } else {
    pipe_pair pipe = make_pipe();
    if (how.input_nonblocking) set_nonblocking(pipe.read_end.get());
    posix_spawn_file_actions_adddup2(&setup.actions, pipe.read_end.get(), 0);
    childs_ends.push_back(std::move(pipe.read_end));
    feed = std::move(pipe.write_end);
  }
  std::vector<descriptor> outputs;
  if (streams.out || streams.err) outputs.push_back(copy_of(master.get()));
  for (const int fd : {1, 2}) {
    if (fd == 1 ? streams.out : streams.err) continue;
    outputs.push_back(pipe_from(fd, setup, childs_ends));
    if (fd == 1 && how.output_nonblocking)
      set_nonblocking(childs_ends.back().get());
  }
  // A signal ignored when the program starts stays ignored in it.
  std::vector<struct sigaction> before(how.ignored_signals.size());
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < before.size(); ++i)
    sigaction(how.ignored_signals[i], &ignored, &before[i]);
  try {
    child_ = std::make_unique<child>(strings, setup, std::move(childs_ends),
                                     program.back(), how.output_cap, false,
                                     flags, how.ignored_signals);
  } catch (...) {
    for (std::size_t i = 0; i < before.size(); ++i)
      sigaction(how.ignored_signals[i], &before[i], nullptr);
    throw;
  }
  for (std::size_t i = 0; i < before.size(); ++i)
    sigaction(how.ignored_signals[i], &before[i], nullptr);
  for (descriptor& from : outputs) child_->read_from(std::move(from), &seen);
  child_->feed_into(std::move(feed), false);
  // The test keeps no end of the program's side: once the program has
  // gone, reading the terminal gives its end.
  if (with_terminal) {
    master_ = master.get();
    child_->keep(std::move(master));
    terminal_path_ = ttyname(program_side.get());
  }
}

conversation::~conversation() = default;

pid_t conversation::program() const {
  if (job_control_) {
    const pid_t job = tcgetpgrp(master_);
    if (job > 0 && job != child_->pid()) return job;
  }
  return child_->pid();
}

bool conversation::expect(std::string_view text,
                          std::chrono::milliseconds patience) {
  const std::string wanted = crlf_ ? with_crlf(text) : std::string(text);
  return child_->pump(clock::now() + patience, [&] {
    return seen.ends_with(wanted) &&
           (child_->finished() || (child_->fed() && waiting_on_a_stream()));
  });
}

void conversation::send(std::string_view text) {
  child_->feed(text);
  if (!child_->pump(clock::now() + 10s, [&] { return child_->fed(); }))
    ADD_FAILURE() << "the program took in nothing of what was typed";
}

bool conversation::expect_somewhere(std::string_view text, int times,
                                    std::chrono::milliseconds patience) {
  return child_->pump(clock::now() + patience,
                      [&] { return occurrences(seen, text) >= times; });
}

void conversation::pause_reading() { child_->keep_reading(false); }
void conversation::resume_reading() { child_->keep_reading(true); }

long conversation::times_asleep() const { return times_asleep_of(program()); }

bool conversation::waiting_on_a_stream() const {
  return asleep_on_a_stream(program());
}

bool conversation::wait_until_waiting_on_a_stream(long after,
                                      std::chrono::milliseconds patience) {
  // The count first, and again after the look at the call: a program
  // counts nothing while asleep, so one seen asleep on a stream with the
  // count past `after`, and the same after, went to that sleep after
  // `after`. Looked at the other way round, the sleep seen could be the
  // one from before, and the count one that a signal's handler added
  // since, in the midst of its work.
  return child_->pump(clock::now() + patience, [&] {
    const long asleep = times_asleep();
    return asleep > after && waiting_on_a_stream() && times_asleep() == asleep;
  });
}

bool conversation::waiting_for_room() const {
  const long call = sleeping_call(program());
  return call != SYS_read && waits_on_a_stream(call);
}

bool conversation::wait_until_waiting_for_room(
    std::chrono::milliseconds patience) {
  return child_->pump(clock::now() + patience,
                      [&] { return waiting_for_room(); });
}

bool conversation::wait_until_waiting_for_a_key(
    std::chrono::milliseconds patience) {
  const auto waits_for_a_key = [&] {
    if (sleeping_call(program()) != SYS_read) return false;
    // The call's number, then its arguments: the first is the descriptor.
    std::istringstream call(proc_text(program(), "syscall"));
    long number = 0;
    std::string read_from;
    call >> number >> read_from;
    const descriptor terminal(
        open(terminal_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings{};
    return read_from == "0x0" && terminal.get() >= 0 &&
           tcgetattr(terminal.get(), &settings) == 0 &&
           (settings.c_lflag & ICANON) == 0 && settings.c_cc[VMIN] >= 1 &&
           settings.c_cc[VTIME] == 0;
  };
  return child_->pump(clock::now() + patience, waits_for_a_key);
}

bool conversation::wait_until_stopped(std::chrono::milliseconds patience) {
  return child_->pump(clock::now() + patience,
                      [&] { return state_of(program()) == 'T'; });
}

bool conversation::wait_for_stop_or_end(std::chrono::milliseconds deadline) {
  char state = '?';
  const bool stopped = child_->pump(clock::now() + deadline, [&] {
    state = state_of(program());
    return state == 'T';
  });
  if (!stopped && !child_->finished())
    ADD_FAILURE() << "the program neither stopped nor ended within "
                  << deadline.count() << " ms; its state last seen: " << state;
  return stopped;
}

void conversation::continue_job() {
  // The job shell's fg: it hands the job the terminal, then continues it.
  ::kill(child_->pid(), SIGUSR1);
  char state = 'T';
  if (!child_->pump(clock::now() + 10s, [&] {
        state = state_of(program());
        return state != 'T';
      }))
    ADD_FAILURE() << "the job was not continued; its state last seen: " << state;
}

bool conversation::running() { return !child_->exited(); }

void conversation::signal(int signal_number) const {
  ::kill(program(), signal_number);
}

int conversation::wait(std::chrono::milliseconds deadline) {
  const bool ended = child_->pump(clock::now() + deadline,
                                  [&] { return child_->finished(); });
  const char state = ended ? 'Z' : state_of(program());
  if (!ended) child_->kill();
  const int status = child_->reap();
  note_how_it_ended("the conversation's program", status, seen.size(), seen);
  if (!ended)
    ADD_FAILURE() << "the program ran past its deadline of "
                  << deadline.count() << " ms, and was ended; its state last seen: "
                  << state;
  return status;
}

std::vector<int> conversation::descriptors() const {
  std::vector<int> open_descriptors;
  const std::filesystem::path folder =
      "/proc/" + std::to_string(program()) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    open_descriptors.push_back(std::stoi(entry.path().filename().string()));
  std::sort(open_descriptors.begin(), open_descriptors.end());
  return open_descriptors;
}

unsigned long conversation::terminal_flags() const {
  const descriptor terminal(
      open(terminal_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  check(terminal.get() >= 0, "open the terminal");
  termios settings{};
  check(tcgetattr(terminal.get(), &settings) == 0, "tcgetattr");
  return settings.c_lflag;
}

}  // namespace testing_support
