// Linux and the other POSIX systems. Streams that another program left
// non-blocking are waited on; a terminal gets the programs' own texts in the
// locale's character set, and the pause is a key wait of our own.

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform.h"

namespace console::platform {
namespace {

// Which of standard input, output and error (0, 1, 2) are terminals.
std::array<bool, 3> on_terminal{};

// The stream (1 or 2) whose terminal the program left in the middle of a
// line since the last answer typed there, or -1.
int terminal_mid_line = -1;

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT); false if it
// cannot tell.
bool wait_until_ready(int fd, short events) {
  pollfd stream{fd, events, 0};
  while (poll(&stream, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether the call that failed with `errno` should be made again: it was
// interrupted, or its stream was not ready (left non-blocking by another
// program) and now is.
bool try_again(int fd, short events) {
  if (errno == EINTR) return true;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return wait_until_ready(fd, events);
  return false;
}

// Writes all of `bytes` to `fd` (standard output or error); false when it
// cannot.
bool write_all(int fd, const char* bytes, std::size_t count) {
  if (count != 0 && on_terminal[fd])
    terminal_mid_line = bytes[count - 1] == '\n' ? -1 : fd;
  while (count != 0) {
    const ssize_t done = write(fd, bytes, count);
    if (done < 0 && try_again(fd, POLLOUT)) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

// Ends the line that the program left open on its terminal, so that the
// shell's prompt starts on a line of its own.
extern "C" void end_terminal_line() {
  if (terminal_mid_line >= 0) (void)write_all(terminal_mid_line, "\n", 1);
}

// The terminal's settings from before the key wait, for the signal handlers.
termios saved_settings;

// The settings during the key wait: no line editing, no echo.
termios key_settings;

// Signals that end the program while the terminal is changed.
constexpr std::array ending_signals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// What the key wait does on each of them, and on Ctrl-Z.
struct sigaction ending {};
struct sigaction stopping {};

// Puts the terminal back, then lets the signal do what it would have done.
// A signal handler has nobody to report a failure to.
extern "C" void restore_and_end(int signal_number) {
  (void)tcsetattr(0, TCSANOW, &saved_settings);
  (void)std::signal(signal_number, SIG_DFL);
  (void)std::raise(signal_number);
}

// Puts the terminal back while stopped (Ctrl-Z) and changes it again after.
// The stop is Ctrl-Z's own, not SIGSTOP: where nobody could continue the
// program (no job control around it), the system does not stop it at all.
extern "C" void restore_and_stop(int) {
  (void)tcsetattr(0, TCSANOW, &saved_settings);
  struct sigaction as_usual {};
  as_usual.sa_handler = SIG_DFL;
  (void)sigaction(SIGTSTP, &as_usual, nullptr);
  sigset_t stop;
  (void)sigemptyset(&stop);
  (void)sigaddset(&stop, SIGTSTP);
  (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  (void)std::raise(SIGTSTP);
  // Continued, or never stopped: the key wait goes on.
  (void)sigprocmask(SIG_BLOCK, &stop, nullptr);
  (void)sigaction(SIGTSTP, &stopping, nullptr);
  (void)tcsetattr(0, TCSANOW, &key_settings);
}

// Waits for one key on the terminal at standard input, with the terminal's
// settings put back afterwards, also when a signal ends or stops the
// program meanwhile.
void wait_for_key() {
  if (tcgetattr(0, &saved_settings) != 0) return;
  key_settings = saved_settings;
  key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;

  ending.sa_handler = restore_and_end;
  sigemptyset(&ending.sa_mask);
  stopping = ending;
  stopping.sa_handler = restore_and_stop;
  std::array<struct sigaction, ending_signals.size()> before_ending{};
  struct sigaction before_stopping {};
  for (std::size_t i = 0; i < ending_signals.size(); ++i)
    sigaction(ending_signals[i], &ending, &before_ending[i]);
  sigaction(SIGTSTP, &stopping, &before_stopping);

  // Flushing drops keys typed before the question: the pause wants a new one.
  if (tcsetattr(0, TCSAFLUSH, &key_settings) == 0) {
    char key = 0;
    while (read(0, &key, 1) < 0 && try_again(0, POLLIN)) {
    }
    // Flushing again drops the rest of a key that sends several bytes.
    tcsetattr(0, TCSAFLUSH, &saved_settings);
  }

  for (std::size_t i = 0; i < ending_signals.size(); ++i)
    sigaction(ending_signals[i], &before_ending[i], nullptr);
  sigaction(SIGTSTP, &before_stopping, nullptr);
}

}  // namespace

bool prepare_streams() {
  for (int fd = 0; fd < 3; ++fd) on_terminal[fd] = isatty(fd) != 0;
  if (on_terminal[1] || on_terminal[2]) (void)std::atexit(end_terminal_line);
  // The locale is asked only for its character set, and only for a terminal:
  // pipes and files get the programs' bytes as they are.
  if (!on_terminal[1] || std::setlocale(LC_CTYPE, "") == nullptr) return false;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::ptrdiff_t read_input(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = read(0, into, room > SSIZE_MAX ? SSIZE_MAX : room);
    // An answer typed with Enter leaves the terminal at the start of a line.
    if (got > 0 && on_terminal[0] && into[got - 1] == '\n') terminal_mid_line = -1;
    if (got >= 0) return got;
    if (try_again(0, POLLIN)) continue;
    return errno == EBADF ? 0 : -1;  // no standard input at all is empty
  }
}

bool write_output(const char* bytes, std::size_t count) {
  return write_all(1, bytes, count);
}

void write_error(const char* bytes, std::size_t count) {
  (void)write_all(2, bytes, count);  // there is nowhere left to complain
}

bool output_shares_terminal() { return on_terminal[1] && on_terminal[2]; }

bool pause() {
  constexpr std::string_view prompt = "\nPresione una tecla para continuar . . . ";
  if (!write_all(1, prompt.data(), prompt.size())) return false;
  if (on_terminal[0]) wait_for_key();
  return write_all(1, "\n", 1);
}

}  // namespace console::platform
