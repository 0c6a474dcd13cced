/*
 * Runs a program under test as a child process and gathers what it writes. One way feeds a
 * prepared input and collects output, exit status, time and peak memory in a single poll loop; the
 * other keeps the program alive, so that a test can send, look for text, signal and wait, over a
 * pseudo-terminal or pipes. Both first build the arguments and environment, then record the
 * child's streams as spawn actions, then start it. Descriptors named in those actions must stay
 * open until the start; the parent's copies of the child's ends go soon after, or no end of file
 * would be seen.
 */
#include "child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/pidfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

using clock = std::chrono::steady_clock;

// Stops the test with a message when a system call fails.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// A file descriptor of ours, closed when it goes.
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
  // Hands the descriptor over: the caller must close it now, and this object, left at -1, no
  // longer will.
  int release() { return std::exchange(fd_, -1); }
  void close() {
    if (fd_ >= 0) ::close(release());
  }

 private:
  int fd_ = -1;  // the descriptor, or -1
};

// A pipe: what is written into `write_end` comes out of `read_end`.
struct pipe_pair {
  descriptor read_end;   // the reading side
  descriptor write_end;  // the writing side
};
pipe_pair make_pipe() {
  int ends[2];
  // Close-on-exec keeps both ends out of the child, save the copy that a dup2 action puts on a
  // standard stream. A child that inherited the writing end of its own input would never see that
  // input end.
  check(pipe2(ends, O_CLOEXEC) == 0, "pipe");
  return {descriptor(ends[0]), descriptor(ends[1])};
}

// Makes `fd` non-blocking.
void set_nonblocking(int fd) {
  // The flag belongs to the open file, not to the descriptor, so a copy made later by dup2 is
  // non-blocking in the child too.
  check(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0, "fcntl");
}

// Writes all of `text` to `fd`; gives up quietly when the reader has gone.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t done = write(fd, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    // On a non-blocking descriptor, EAGAIN would end up here as well and lose the rest of the
    // text, so `fd` must be a blocking one.
    if (done <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(done));
  }
}

// The exit status, or 128 plus the signal that ended the program.
int decode(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // As shells report it: a program ended by SIGKILL (9) gives 137. The conversation takes any
  // status of 0 or more to mean that the program has ended.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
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
    // "NAME=value" replaces the variable or adds it, and a bare "NAME" only removes it. Changes
    // are made in order, so the last one for a name wins.
    for (const std::string& change : changes) {
      const std::string name = change.substr(0, change.find('='));
      std::erase_if(environment, [&](const std::string& variable) {
        // The "=" is part of the comparison, so that a change to TERM leaves TERMINFO alone.
        return variable.starts_with(name + "=");
      });
      if (change.find('=') != std::string::npos) environment.push_back(change);
    }
    // Pointers are taken only now that both vectors are complete: a vector that grows moves its
    // strings and would leave earlier pointers dangling. The null pointer at the end of each list
    // is how posix_spawn finds where it stops.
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
  // A copy would destroy the same actions and attributes a second time.
  spawn_setup(const spawn_setup&) = delete;
  spawn_setup& operator=(const spawn_setup&) = delete;

  // Starts the program with signals as a shell leaves them: default
  // actions (but SIGPIPE, when `sigpipe_ignored`, and those `ignored`, which
  // keep this process's action), nothing blocked.
  pid_t start(spawn_strings& strings, bool sigpipe_ignored = false,
              short flags = 0, const std::vector<int>& ignored = {}) {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal_number : {SIGINT, SIGQUIT, SIGTSTP, SIGTTOU, SIGTTIN})
      sigaddset(&defaults, signal_number);
    // An ignored signal stays ignored across exec, and this process ignores SIGPIPE itself;
    // without the reset, every program would start with it ignored.
    if (!sigpipe_ignored) sigaddset(&defaults, SIGPIPE);
    for (const int signal_number : ignored) sigdelset(&defaults, signal_number);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these two flags posix_spawn would disregard the signal sets given above. The
    // caller's `flags` come on top, such as the one for a new session.
    posix_spawnattr_setflags(
        &attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK));
    pid_t pid = -1;
    // The program is named by its path, as posix_spawn does not search PATH. It returns the error
    // number instead of setting errno, hence the comparison with 0.
    const int failed = posix_spawn(&pid, strings.argv[0], &actions,
                                   &attributes, strings.argv.data(),
                                   strings.envp.data());
    check(failed == 0, "posix_spawn");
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
  // Writing left the offset at the end, and the child's copy shares that offset: without the
  // rewind it would read an empty file.
  lseek(file.get(), 0, SEEK_SET);
  return file;
}

// The child's end of its standard input, set up in `setup`; what the test
// writes into it (a pipe's writing end), if anything.
descriptor prepare_input(const standard_input& in, spawn_setup& setup,
                         std::vector<descriptor>& childs_ends) {
  auto& actions = setup.actions;
  if (const auto* piped = std::get_if<input::piped>(&in)) {
    pipe_pair feed = make_pipe();
    if (piped->nonblocking) set_nonblocking(feed.read_end.get());
    // Our end must not block: with an input larger than the pipe holds, run would wait in its
    // write while the program waits for someone to read its output.
    set_nonblocking(feed.write_end.get());
    posix_spawn_file_actions_adddup2(&actions, feed.read_end.get(), 0);
    // The action holds only the descriptor's number and is carried out at the start, so the end is
    // kept open in `childs_ends` until then.
    childs_ends.push_back(std::move(feed.read_end));
    return std::move(feed.write_end);
  }
  if (const auto* file = std::get_if<input::file>(&in)) {
    descriptor held = file_of(file->text);
    posix_spawn_file_actions_adddup2(&actions, held.get(), 0);
    childs_ends.push_back(std::move(held));
  } else if (const auto* open = std::get_if<input::open_file>(&in)) {
    // This descriptor remains the caller's to close. The child shares its offset, so the caller
    // can see afterwards how far the program read.
    posix_spawn_file_actions_adddup2(&actions, open->fd, 0);
  } else if (const auto* named = std::get_if<input::named>(&in)) {
    posix_spawn_file_actions_addopen(&actions, 0, named->path.c_str(),
                                     O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, 0);
  }
  return {};
}

// A stream the test reads from the program, with where its bytes go.
struct reading {
  descriptor from;               // the pipe's reading end, or -1 once done
  std::string* into;             // the text it adds to
  std::size_t stops_after = 0;   // closed after this many bytes (0: never)
  std::size_t pause_every = 0;   // a pause after each this many (0: never)
};

}  // namespace

// Gives what a terminal with its usual output settings makes of `text`: "a\nb" becomes "a\r\nb".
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
  // The search resumes one character after each match, so overlapping ones count: "aa" occurs
  // twice in "aaa".
  for (auto at = out.find(text); at != std::string_view::npos;
       at = out.find(text, at + 1))
    ++count;
  return count;
}

run_result run(const command& program, const standard_input& in,
               const run_options& options) {
  signal(SIGPIPE, SIG_IGN);  // a program may stop reading early
  run_result result;
  spawn_setup setup;
  std::vector<descriptor> childs_ends;  // closed here once it has started
  descriptor feed = prepare_input(in, setup, childs_ends);

  std::vector<reading> readings;
  const auto read_into = [&](int fd, std::string* into) {
    pipe_pair pipe = make_pipe();
    posix_spawn_file_actions_adddup2(&setup.actions, pipe.write_end.get(), fd);
    childs_ends.push_back(std::move(pipe.write_end));
    set_nonblocking(pipe.read_end.get());
    readings.push_back({std::move(pipe.read_end), into});
    return &readings.back();
  };
  // At most two streams are read, so with this room no push_back moves them, and the pointers that
  // read_into returns stay valid.
  readings.reserve(2);
  if (const auto* stops = std::get_if<output::reader_stops>(&options.out)) {
    read_into(1, &result.out)->stops_after = stops->after;
  } else if (const auto* slow = std::get_if<output::slow_reader>(&options.out)) {
    reading* out = read_into(1, &result.out);
    out->pause_every = slow->pause_every;
    // The end just added is the program's standard output. Non-blocking, it makes a write to a
    // full pipe fail with EAGAIN instead of waiting for the slow reader.
    set_nonblocking(childs_ends.back().get());
  } else if (const auto* named = std::get_if<output::named>(&options.out)) {
    posix_spawn_file_actions_addopen(&setup.actions, 1, named->path.c_str(),
                                     O_WRONLY, 0);
  } else if (std::holds_alternative<output::none>(options.out)) {
    posix_spawn_file_actions_addclose(&setup.actions, 1);
  } else {
    read_into(1, &result.out);
  }
  read_into(2, &result.err);

  // The options' changes follow this one, so an LC_ALL among them replaces it.
  environment_changes changes = {"LC_ALL=C.UTF-8"};
  changes.insert(changes.end(), options.environment.begin(),
                 options.environment.end());
  spawn_strings strings(program, changes);
  const auto started = clock::now();
  const pid_t pid = setup.start(strings, options.sigpipe_ignored);
  // Before any answer is written: the program can hold nothing large yet.
  if (options.address_space_limit != 0) {
    // Soft and hard limit are the same, so that an unprivileged program cannot raise its own
    // again.
    const rlimit limit{options.address_space_limit,
                       options.address_space_limit};
    check(prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0, "prlimit");
  }
  childs_ends.clear();
  // A pidfd becomes readable when the process ends, so one poll can watch for that along with the
  // streams. A program that has already ended keeps its pid until wait4 collects it, so the number
  // cannot mean another process.
  descriptor ended(pidfd_open(pid, 0));
  check(ended.get() >= 0, "pidfd_open");

  // One loop feeds the input, reads the output and watches for the end,
  // the deadline and the cap.
  const auto* piped = std::get_if<input::piped>(&in);
  std::string_view to_write;  // what is still to be written
  if (piped != nullptr) to_write = piped->text;
  const auto feed_from = started + (piped != nullptr ? piped->delay : 0ms);
  const auto deadline = started + options.deadline;
  bool exited = false;
  bool overflowed = false;
  bool timed_out = false;
  for (;;) {
    const bool reading_any = std::any_of(
        readings.begin(), readings.end(),
        [](const reading& r) { return r.from.get() >= 0; });
    if (exited && !reading_any) break;
    const auto now = clock::now();
    if (now >= deadline) {
      timed_out = true;
      break;
    }
    // Closing the feed is what gives the program its end of input. An empty text with a delay
    // therefore keeps it waiting for that long before the end comes.
    if (feed.get() >= 0 && to_write.empty() && now >= feed_from) feed.close();
    std::vector<pollfd> watched;
    // The slots are fixed: the process at 0, reading i at i + 1, the feed last. Closed streams
    // keep theirs with descriptor -1, which poll skips.
    watched.push_back({ended.get(), POLLIN, 0});
    for (const reading& r : readings) watched.push_back({r.from.get(), POLLIN, 0});
    const bool feeding = feed.get() >= 0 && now >= feed_from;
    watched.push_back({feeding ? feed.get() : -1, POLLOUT, 0});
    // Sleep until the deadline, or until feeding may begin if that is sooner. The cast to
    // milliseconds rounds down, so 1 ms is added: with 0.4 ms left, a wait of 0 would spin.
    auto wake = deadline;
    if (feed.get() >= 0 && now < feed_from) wake = std::min(wake, feed_from);
    // Once the program has ended, what it wrote is all in the pipes.
    const auto wait = exited ? 0ms
                             : std::chrono::duration_cast<std::chrono::milliseconds>(
                                   wake - now) + 1ms;
    if (poll(watched.data(), watched.size(), static_cast<int>(wait.count())) < 0) {
      check(errno == EINTR, "poll");
      continue;
    }
    if ((watched[0].revents & POLLIN) != 0) exited = true;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      reading& r = readings[i];
      if (r.from.get() < 0) continue;
      // Any event calls for a read, as a pipe whose writers are gone may report POLLHUP alone.
      // After the program's end the pipes are read regardless, until they are empty: a process it
      // left behind could hold them open, and no end of file would come.
      if (watched[i + 1].revents == 0 && !exited) continue;
      char block[65536];
      const ssize_t got = read(r.from.get(), block, sizeof block);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (exited) r.from.close();  // nothing more will come
        continue;
      }
      if (got <= 0) {
        r.from.close();
        continue;
      }
      const std::size_t before = r.into->size();
      r.into->append(block, static_cast<std::size_t>(got));
      // With the reading end closed, the program's next write fails with EPIPE, or SIGPIPE ends
      // it. The text may be longer than `stops_after`, as a block is kept whole.
      if (r.stops_after != 0 && r.into->size() >= r.stops_after) r.from.close();
      // The quotients differ when this block crossed a multiple of `pause_every`: with 1000, going
      // from 900 to 1100 bytes gives 0 and 1, so it pauses. Several multiples crossed at once make
      // one pause.
      if (r.pause_every != 0 &&
          before / r.pause_every != r.into->size() / r.pause_every)
        std::this_thread::sleep_for(2ms);
    }
    if (result.out.size() + result.err.size() > options.output_cap) {
      overflowed = true;
      break;
    }
    // POLLERR means that the program closed its input. The write is tried all the same, so that it
    // fails and the feed is closed; otherwise poll would return at once on every round.
    if (feeding && (watched.back().revents & (POLLOUT | POLLERR)) != 0) {
      const ssize_t done = write(feed.get(), to_write.data(), to_write.size());
      if (done > 0) {
        to_write.remove_prefix(static_cast<std::size_t>(done));
      } else if (done < 0 && errno != EAGAIN && errno != EINTR) {
        feed.close();  // the program closed its input
      }
    }
  }
  // This must precede wait4, which would otherwise wait for a program that may never end.
  if (timed_out || overflowed) kill(pid, SIGKILL);
  int wait_status = 0;
  rusage usage{};
  // wait4 rather than waitpid, because it also reports the resources used by this one child; Linux
  // gives the peak memory in KiB.
  while (wait4(pid, &wait_status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      clock::now() - started);
  result.status = decode(wait_status);
  result.peak_memory_kib = usage.ru_maxrss;
  if (timed_out)
    ADD_FAILURE() << program.back() << " ran past its deadline of "
                  << options.deadline.count() << " ms, and was ended; input: "
                  << describe(in);
  if (overflowed)
    ADD_FAILURE() << program.back() << " wrote more than "
                  << options.output_cap << " bytes, and was ended; input: "
                  << describe(in);
  return result;
}

conversation::conversation(const command& program, bool with_terminal,
                           const conversation_options& how)
    : output_cap_(how.output_cap) {
  ::signal(SIGPIPE, SIG_IGN);
  environment_changes changes = {"LC_ALL=C"};
  changes.insert(changes.end(), how.environment.begin(), how.environment.end());
  command started = program;
  // The program and its arguments become arguments of the job shell. `pid_` is then the shell's,
  // and signals, waits and the exit status concern the shell.
  if (with_terminal && how.job_control) started.insert(started.begin(), JOB_SHELL_PATH);
  spawn_strings strings(started, changes);
  spawn_setup setup;
  std::vector<descriptor> childs_ends;
  short flags = 0;
  const on_terminal streams =
      with_terminal ? how.streams : on_terminal{false, false, false};
  if (with_terminal) {
    int master = -1;
    int program_side = -1;
    check(openpty(&master, &program_side, nullptr, nullptr, nullptr) == 0,
          "openpty");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(program_side, F_SETFD, FD_CLOEXEC);
    if (how.raw) {
      termios settings{};
      tcgetattr(program_side, &settings);
      cfmakeraw(&settings);
      tcsetattr(program_side, TCSANOW, &settings);
    }
    // Kept open until the destructor: terminal_flags reads the settings through it, and while it
    // is open, reads from the master do not fail because the program has closed its side.
    terminal_ = program_side;
    // A session of its own, whose controlling terminal this one becomes
    // when it is opened by name.
    flags = POSIX_SPAWN_SETSID;
    const char* name = ttyname(program_side);
    check(name != nullptr, "ttyname");
    // Copied, since ttyname may reuse its buffer at the next call.
    const std::string path = name;
    for (int fd = 0; fd < 3; ++fd) {
      const bool here = fd == 0 ? streams.in : fd == 1 ? streams.out : streams.err;
      if (here)
        posix_spawn_file_actions_addopen(&setup.actions, fd, path.c_str(),
                                         O_RDWR, 0);
    }
    // Raw mode turns off the terminal's output processing, so only a terminal left as it was puts
    // a CR before each LF.
    crlf_ = streams.out && !how.raw;
    if (streams.in) to_program_ = dup(master);
    // One entry serves both streams when both are on the terminal, where their output arrives
    // already mixed.
    if (streams.out || streams.err) from_program_.push_back(dup(master));
    ::close(master);
  }
  if (!streams.in) {
    pipe_pair feed = make_pipe();
    if (how.input_nonblocking) set_nonblocking(feed.read_end.get());
    posix_spawn_file_actions_adddup2(&setup.actions, feed.read_end.get(), 0);
    childs_ends.push_back(std::move(feed.read_end));
    to_program_ = feed.write_end.release();
  }
  for (const int fd : {1, 2}) {
    if (fd == 1 ? streams.out : streams.err) continue;
    pipe_pair out = make_pipe();
    posix_spawn_file_actions_adddup2(&setup.actions, out.write_end.get(), fd);
    childs_ends.push_back(std::move(out.write_end));
    from_program_.push_back(out.read_end.release());
  }
  // A signal ignored when the program starts stays ignored in it.
  std::vector<struct sigaction> before(how.ignored_signals.size());
  // The child inherits ignored signals from this process, so they are ignored here just around the
  // start, and the old actions are put back after it. `start` gets the same list, or it would
  // reset them to their defaults.
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < before.size(); ++i)
    sigaction(how.ignored_signals[i], &ignored, &before[i]);
  pid_ = setup.start(strings, false, flags, how.ignored_signals);
  for (std::size_t i = 0; i < before.size(); ++i)
    sigaction(how.ignored_signals[i], &before[i], nullptr);
}

conversation::~conversation() {
  // Only a program whose status was not yet collected is killed: after that, its pid may belong to
  // another process.
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (const int fd : from_program_) close(fd);
  close(to_program_);
  if (terminal_ >= 0) close(terminal_);
}

// Waits up to `patience` for output, then takes at most one block from each ready stream. True
// only if bytes were added to `seen`. False can come early, as a stream that has hung up makes
// poll return at once.
bool conversation::take_output(std::chrono::milliseconds patience) {
  std::vector<pollfd> ready;
  for (const int fd : from_program_) ready.push_back({fd, POLLIN, 0});
  if (poll(ready.data(), ready.size(), static_cast<int>(patience.count())) <= 0)
    return false;
  bool took = false;
  for (const pollfd& stream : ready) {
    if ((stream.revents & POLLIN) == 0) continue;
    char block[4096];
    const ssize_t got = read(stream.fd, block, sizeof block);
    if (got <= 0) continue;
    seen.append(block, static_cast<std::size_t>(got));
    took = true;
  }
  // The status is collected here, so the failure is reported once and running() answers false from
  // then on.
  if (seen.size() > output_cap_ && status_ < 0) {
    kill(pid_, SIGKILL);
    ADD_FAILURE() << "the program wrote more than " << output_cap_
                  << " bytes, and was ended";
    int wait_status = 0;
    waitpid(pid_, &wait_status, 0);
    status_ = decode(wait_status);
  }
  return took;
}

bool conversation::expect(std::string_view text,
                          std::chrono::milliseconds patience) {
  const std::string wanted = crlf_ ? with_crlf(text) : std::string(text);
  const auto deadline = clock::now() + patience;
  while (clock::now() < deadline) {
    // A match counts only if nothing follows it for 100 ms, which shows the program waiting for an
    // answer. Expecting "1" while "12" is being written does not succeed, as the "2" arrives
    // during that time.
    if (seen.ends_with(wanted) && !take_output(100ms)) return true;
    take_output(50ms);
  }
  return false;
}

void conversation::send(std::string_view text) { write_all(to_program_, text); }

// Unlike expect, this looks for `text` exactly as given: a line end shown by a terminal must be
// written as CR LF. What was seen already counts, even with no patience at all.
bool conversation::expect_somewhere(std::string_view text, int times,
                                    std::chrono::milliseconds patience) {
  const auto deadline = clock::now() + patience;
  for (;;) {
    if (occurrences(seen, text) >= times) return true;
    if (clock::now() >= deadline) return false;
    take_output(50ms);
  }
}

bool conversation::running() {
  if (status_ >= 0) return false;
  int wait_status = 0;
  // A child can be collected only once, so its status is kept for later calls. Stops are not asked
  // for here, which leaves them for stopped() to find.
  if (waitpid(pid_, &wait_status, WNOHANG) != pid_) return true;
  status_ = decode(wait_status);
  return false;
}

bool conversation::stopped() {
  if (status_ >= 0) return false;
  int wait_status = 0;
  // The system reports each stop once: a second call gives false unless the program was continued
  // and stopped again. An end found here is recorded just as running() does.
  if (waitpid(pid_, &wait_status, WNOHANG | WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(wait_status)) return true;
  status_ = decode(wait_status);
  return false;
}

// Reaches this one process, unlike Ctrl-C typed at a terminal, which goes to the whole foreground
// group.
void conversation::signal(int signal_number) const { kill(pid_, signal_number); }

int conversation::wait(std::chrono::milliseconds deadline) {
  const auto end = clock::now() + deadline;
  while (running()) {
    if (clock::now() >= end) {
      kill(pid_, SIGKILL);
      ADD_FAILURE() << "the program ran past its deadline of "
                    << deadline.count() << " ms, and was ended";
      int wait_status = 0;
      waitpid(pid_, &wait_status, 0);
      status_ = decode(wait_status);
      break;
    }
    // Output is taken while waiting, since a program blocked on a full pipe would never end.
    take_output(20ms);
  }
  // What was written just before the end may still be unread, so reading goes on until nothing
  // comes for 100 ms.
  while (take_output(100ms)) {
  }
  return status_;
}

// The settings belong to the terminal and not to a descriptor, so changes that the program makes,
// such as to ICANON or ECHO, show through our side as well.
unsigned long conversation::terminal_flags() const {
  termios settings{};
  tcgetattr(terminal_, &settings);
  return settings.c_lflag;
}

}  // namespace testing_support
