#include "platform.h"

#include <climits>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <array>
#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

namespace console::platform {

#ifdef _WIN32

// Standard input and output stay text streams: the run-time library turns
// each line feed into CR LF on the way out and CR LF back into a line feed
// on the way in.

std::size_t read_input(char* into, std::size_t room) {
  const unsigned chunk = room > INT_MAX ? INT_MAX : static_cast<unsigned>(room);
  const int got = _read(0, into, chunk);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

namespace {

// Writes all of `bytes` to `fd`; false when it cannot.
bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count != 0) {
    const unsigned chunk =
        count > INT_MAX ? INT_MAX : static_cast<unsigned>(count);
    const int done = _write(fd, bytes, chunk);
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

bool input_is_terminal() { return _isatty(0) != 0; }

bool output_shares_terminal() { return _isatty(1) != 0 && _isatty(2) != 0; }

bool run_pause_command() {
  (void)std::system("PAUSE");  // its result does not matter
  return true;
}

void wait_for_key() {}

#else

namespace {

// Writes all of `bytes` to `fd`; false when it cannot.
bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count != 0) {
    const ssize_t done = write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

// The terminal's settings from before the key wait, for the signal handlers.
termios saved_settings;

// The settings during the key wait: no line editing, no echo.
termios key_settings;

// Signals that end the program while the terminal is changed.
constexpr std::array ending_signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Puts the terminal back, then lets the signal do what it would have done.
// A signal handler has nobody to report a failure to.
extern "C" void restore_and_end(int signal_number) {
  (void)tcsetattr(0, TCSANOW, &saved_settings);
  (void)std::signal(signal_number, SIG_DFL);
  (void)std::raise(signal_number);
}

// Puts the terminal back while stopped (Ctrl-Z) and changes it again after.
extern "C" void restore_and_stop(int) {
  (void)tcsetattr(0, TCSANOW, &saved_settings);
  (void)std::raise(SIGSTOP);
  // The program goes on here once continued (fg), which cppcheck doubts.
  // cppcheck-suppress unreachableCode
  (void)tcsetattr(0, TCSANOW, &key_settings);
}

}  // namespace

std::size_t read_input(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = read(0, into, room > SSIZE_MAX ? SSIZE_MAX : room);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool input_is_terminal() { return isatty(0) != 0; }

bool output_shares_terminal() { return isatty(1) != 0 && isatty(2) != 0; }

bool run_pause_command() { return false; }

void wait_for_key() {
  if (tcgetattr(0, &saved_settings) != 0) return;
  key_settings = saved_settings;
  key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;

  struct sigaction ending {};
  ending.sa_handler = restore_and_end;
  sigemptyset(&ending.sa_mask);
  struct sigaction stopping = ending;
  stopping.sa_handler = restore_and_stop;
  std::array<struct sigaction, ending_signals.size()> before_ending{};
  struct sigaction before_stopping {};
  for (std::size_t i = 0; i < ending_signals.size(); ++i)
    sigaction(ending_signals[i], &ending, &before_ending[i]);
  sigaction(SIGTSTP, &stopping, &before_stopping);

  // Flushing drops keys typed before the question: the pause wants a new one.
  if (tcsetattr(0, TCSAFLUSH, &key_settings) == 0) {
    char key = 0;
    while (read(0, &key, 1) < 0 && errno == EINTR) {
    }
    // Flushing again drops the rest of a key that sends several bytes.
    tcsetattr(0, TCSAFLUSH, &saved_settings);
  }

  for (std::size_t i = 0; i < ending_signals.size(); ++i)
    sigaction(ending_signals[i], &before_ending[i], nullptr);
  sigaction(SIGTSTP, &before_stopping, nullptr);
}

#endif

bool write_output(const char* bytes, std::size_t count) {
  return write_all(1, bytes, count);
}

void write_error(const char* bytes, std::size_t count) {
  (void)write_all(2, bytes, count);  // there is nowhere left to complain
}

}  // namespace console::platform
