#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testing_support {
namespace {

// Stops the test with a message when a system call fails.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// Everything in the file open at `fd`, read from its start.
std::string contents(int fd) {
  std::string text;
  char block[65536];
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  return text;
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

// The exit status, or 128 plus the signal that ended the program.
int decode(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// In the child: starts `program` with `environment` applied, with signals as
// a shell leaves them, or with SIGPIPE ignored.
[[noreturn]] void start(const command& program,
                        const environment_changes& environment,
                        bool sigpipe_ignored = false) {
  signal(SIGPIPE, sigpipe_ignored ? SIG_IGN : SIG_DFL);
  for (const std::string& change : environment) {
    const auto equals = change.find('=');
    if (equals == std::string::npos)
      unsetenv(change.c_str());
    else
      setenv(change.substr(0, equals).c_str(),
             change.substr(equals + 1).c_str(), 1);
  }
  std::vector<char*> arguments;
  for (const std::string& argument : program)
    arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  execv(arguments[0], arguments.data());
  _exit(127);
}

// CR LF for each line feed: what a terminal shows of `text`.
std::string as_terminal_shows(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

}  // namespace

int occurrences(std::string_view out, std::string_view text) {
  int count = 0;
  for (auto at = out.find(text); at != std::string_view::npos;
       at = out.find(text, at + 1))
    ++count;
  return count;
}

run_result run(const command& program, std::string_view input,
               const run_options& options) {
  signal(SIGPIPE, SIG_IGN);  // a program may stop reading early
  const int out = memfd_create("out", 0);
  const int err = memfd_create("err", 0);
  check(out >= 0 && err >= 0, "memfd_create");
  int feed[2] = {-1, -1};
  int input_file = -1;
  if (options.input_from_file) {
    input_file = memfd_create("in", 0);
    check(input_file >= 0, "memfd_create");
    write_all(input_file, input);
    lseek(input_file, 0, SEEK_SET);
  } else if (!options.input_path.empty()) {
    input_file = open(options.input_path.c_str(), O_RDONLY | O_CLOEXEC);
    check(input_file >= 0, "open");
  } else if (!options.input_closed && options.input_file < 0) {
    check(pipe2(feed, O_CLOEXEC) == 0, "pipe");
  }
  int reader[2] = {-1, -1};
  if (options.reader_stops_after != 0 || options.output_nonblocking)
    check(pipe2(reader, O_CLOEXEC) == 0, "pipe");
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    if (options.input_closed)
      close(0);
    else if (options.input_file >= 0)
      dup2(options.input_file, 0);
    else
      dup2(input_file >= 0 ? input_file : feed[0], 0);
    if (options.input_nonblocking) fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    if (options.output_closed) {
      close(1);
    } else if (reader[1] >= 0) {
      dup2(reader[1], 1);
      if (options.output_nonblocking)
        fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
    } else if (!options.output_path.empty()) {
      const int file = open(options.output_path.c_str(), O_WRONLY);
      if (file < 0) _exit(126);
      dup2(file, 1);
    } else {
      dup2(out, 1);
    }
    dup2(err, 2);
    if (options.address_space_limit != 0) {
      const rlimit limit{options.address_space_limit,
                         options.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    start(program, options.environment, options.sigpipe_ignored);
  }
  std::thread stopping_reader;
  if (reader[0] >= 0) {
    close(reader[1]);
    stopping_reader = std::thread([&] {
      std::string taken;
      char block[4096];
      const std::size_t pause_every = options.reader_pause_every;
      while (options.reader_stops_after == 0 ||
             taken.size() < options.reader_stops_after) {
        const ssize_t got = read(reader[0], block, sizeof block);
        if (got <= 0) break;
        if (pause_every != 0 &&
            taken.size() / pause_every != (taken.size() + got) / pause_every)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        taken.append(block, static_cast<std::size_t>(got));
      }
      close(reader[0]);
      write_all(out, taken);
    });
  }
  std::thread writer;
  if (feed[1] >= 0) {
    close(feed[0]);
    writer = std::thread([&] {
      std::this_thread::sleep_for(options.input_delay);
      write_all(feed[1], input);
      close(feed[1]);
    });
  }
  int wait_status = 0;
  rusage usage{};
  while (wait4(pid, &wait_status, 0, &usage) < 0 && errno == EINTR) {
  }
  const auto ended = std::chrono::steady_clock::now();
  if (writer.joinable()) writer.join();
  if (stopping_reader.joinable()) stopping_reader.join();
  run_result result;
  result.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(ended - started);
  result.out = contents(out);
  result.err = contents(err);
  result.status = decode(wait_status);
  result.peak_memory_kib = usage.ru_maxrss;
  close(out);
  close(err);
  if (input_file >= 0) close(input_file);
  return result;
}

namespace {

// In the child that leads the terminal's session: plays a shell with job
// control, which starts `program` as the terminal's foreground job, and
// continues it a second after each stop. Ends as the program does.
[[noreturn]] void start_as_a_job(const command& program,
                                 const environment_changes& environment) {
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, getpgrp());
    start(program, environment);
  }
  setpgid(job, job);
  tcsetpgrp(0, job);
  signal(SIGTTOU, SIG_IGN);  // to take the terminal back meanwhile
  for (;;) {
    int wait_status = 0;
    if (waitpid(job, &wait_status, WUNTRACED) < 0) _exit(127);
    if (!WIFSTOPPED(wait_status)) _exit(decode(wait_status));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    tcsetpgrp(0, job);
    kill(-job, SIGCONT);
  }
}

}  // namespace

conversation::conversation(const command& program, bool on_terminal,
                           const conversation_options& how)
    : on_terminal_(on_terminal), raw_(how.raw) {
  signal(SIGPIPE, SIG_IGN);
  environment_changes changes = {"LC_ALL=C"};
  changes.insert(changes.end(), how.environment.begin(), how.environment.end());
  if (on_terminal) {
    int program_side = -1;
    check(openpty(&to_program_, &program_side, nullptr, nullptr, nullptr) == 0,
          "openpty");
    if (how.raw) {
      termios settings{};
      tcgetattr(program_side, &settings);
      cfmakeraw(&settings);
      tcsetattr(program_side, TCSANOW, &settings);
    }
    terminal_ = program_side;
    from_program_ = to_program_;
    pid_ = fork();
    check(pid_ >= 0, "fork");
    if (pid_ == 0) {
      setsid();
      ioctl(program_side, TIOCSCTTY, 0);
      dup2(program_side, 0);
      dup2(program_side, 1);
      dup2(program_side, 2);
      close(program_side);
      close(to_program_);
      if (how.job_control) start_as_a_job(program, changes);
      start(program, changes);
    }
    fcntl(to_program_, F_SETFD, FD_CLOEXEC);
  } else {
    int in[2];
    int out[2];
    check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0, "pipe");
    pid_ = fork();
    check(pid_ >= 0, "fork");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      start(program, changes);
    }
    close(in[0]);
    close(out[1]);
    to_program_ = in[1];
    from_program_ = out[0];
  }
}

conversation::~conversation() {
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (from_program_ != to_program_) close(from_program_);
  close(to_program_);
  if (terminal_ >= 0) close(terminal_);
}

bool conversation::take_output(std::chrono::milliseconds patience) {
  pollfd ready{from_program_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(patience.count())) <= 0) return false;
  char block[4096];
  const ssize_t got = read(from_program_, block, sizeof block);
  if (got <= 0) return false;
  seen.append(block, static_cast<std::size_t>(got));
  return true;
}

bool conversation::expect(std::string_view text,
                          std::chrono::milliseconds patience) {
  const std::string wanted = on_terminal_ && !raw_ ? as_terminal_shows(text)
                                                   : std::string(text);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (seen.ends_with(wanted) &&
        !take_output(std::chrono::milliseconds(100)))
      return true;
    take_output(std::chrono::milliseconds(50));
  }
  return false;
}

void conversation::send(std::string_view text) { write_all(to_program_, text); }

bool conversation::expect_somewhere(std::string_view text, int times,
                                    std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (occurrences(seen, text) >= times) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    take_output(std::chrono::milliseconds(50));
  }
}

bool conversation::running() {
  if (status_ >= 0) return false;
  int wait_status = 0;
  if (waitpid(pid_, &wait_status, WNOHANG) != pid_) return true;
  status_ = decode(wait_status);
  return false;
}

bool conversation::stopped() {
  if (status_ >= 0) return false;
  int wait_status = 0;
  if (waitpid(pid_, &wait_status, WNOHANG | WUNTRACED) != pid_) return false;
  if (WIFSTOPPED(wait_status)) return true;
  status_ = decode(wait_status);
  return false;
}

int conversation::wait() {
  if (status_ < 0) {
    int wait_status = 0;
    while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
    }
    status_ = decode(wait_status);
  }
  while (take_output(std::chrono::milliseconds(100))) {
  }
  return status_;
}

unsigned long conversation::terminal_flags() const {
  termios settings{};
  tcgetattr(terminal_, &settings);
  return settings.c_lflag;
}

}  // namespace testing_support
