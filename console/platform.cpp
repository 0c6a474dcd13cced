#include "platform.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "charset.h"
#else
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#endif

namespace console::platform {

#ifdef _WIN32

// Through pipes and files, standard input and output stay text streams: the
// run-time library turns each line feed into CR LF on the way out and CR LF
// back into a line feed on the way in. A console is read and written as
// characters, converted from and to Windows-1252, whatever its code page.

namespace {

// The console behind the standard handle `which`, or nullptr for none.
HANDLE console_of(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}

HANDLE input_console = nullptr;   // standard input's console, if it is one
HANDLE output_console = nullptr;  // standard output's console, if it is one

// Characters asked of or handed to a console at once: a few KiB, as older
// consoles refuse large requests.
constexpr std::size_t console_chunk = 1024;

// What the console read last left to be done with the next one.
bool after_carriage_return = false;  // it ended in CR: a LF may follow
bool at_line_start = true;           // it ended a line, or nothing was read

// Reads a line's worth of characters typed at the console, as
// Windows-1252: Enter gives one line feed, Ctrl-Z at the start of a line
// ends the input.
std::ptrdiff_t read_console(char* into, std::size_t room) {
  std::array<wchar_t, console_chunk> wide{};
  std::array<char16_t, console_chunk> units{};
  for (;;) {
    DWORD got = 0;
    const auto asked = static_cast<DWORD>(std::min(room, wide.size()));
    if (ReadConsoleW(input_console, wide.data(), asked, &got, nullptr) == 0)
      return -1;
    if (got == 0) return 0;  // nothing typed: the read was broken off
    std::memcpy(units.data(), wide.data(), got * sizeof(wchar_t));
    if (at_line_start && units[0] == u'\x1A') return 0;
    const std::size_t converted =
        charset::utf16_to_1252({units.data(), got}, into);
    std::size_t count = 0;
    for (std::size_t i = 0; i < converted; ++i) {
      const char c = into[i];
      if (c == '\n' && after_carriage_return) {
        after_carriage_return = false;
        continue;
      }
      after_carriage_return = c == '\r';
      into[count++] = c == '\r' ? '\n' : c;
    }
    if (count == 0) continue;  // only the LF of a CR LF
    at_line_start = into[count - 1] == '\n';
    return static_cast<std::ptrdiff_t>(count);
  }
}

// Writes Windows-1252 `bytes` to the console as characters, each line feed
// as CR LF.
bool write_console(const char* bytes, std::size_t count) {
  std::array<char16_t, console_chunk> units{};
  std::array<wchar_t, 2 * console_chunk> wide{};
  while (count != 0) {
    const std::size_t part = std::min(count, units.size());
    charset::utf16_from_1252({bytes, part}, units.data());
    std::size_t length = 0;
    for (std::size_t i = 0; i < part; ++i) {
      if (units[i] == u'\n') wide[length++] = L'\r';
      wide[length++] = static_cast<wchar_t>(units[i]);
    }
    for (std::size_t done = 0; done != length;) {
      DWORD written = 0;
      if (WriteConsoleW(output_console, wide.data() + done,
                        static_cast<DWORD>(length - done), &written,
                        nullptr) == 0 ||
          written == 0)
        return false;
      done += written;
    }
    bytes += part;
    count -= part;
  }
  return true;
}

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

bool prepare_streams() {
  input_console = console_of(STD_INPUT_HANDLE);
  output_console = console_of(STD_OUTPUT_HANDLE);
  return false;  // a console gets characters, never UTF-8 bytes
}

std::ptrdiff_t read_input(char* into, std::size_t room) {
  if (input_console != nullptr) return read_console(into, room);
  const unsigned chunk = room > INT_MAX ? INT_MAX : static_cast<unsigned>(room);
  const int got = _read(0, into, chunk);
  // No standard input at all (EBADF; under wine a closed one reads as EINVAL)
  // is an empty one.
  if (got < 0 && (errno == EBADF || errno == EINVAL)) return 0;
  return got;
}

bool write_output(const char* bytes, std::size_t count) {
  if (output_console != nullptr) return write_console(bytes, count);
  return write_all(1, bytes, count);
}

bool input_is_terminal() { return _isatty(0) != 0; }

bool output_shares_terminal() { return _isatty(1) != 0 && _isatty(2) != 0; }

bool run_pause_command() {
  (void)std::system("PAUSE");  // its result does not matter
  return true;
}

void wait_for_key() {}

#else

namespace {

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

// Writes all of `bytes` to `fd`; false when it cannot.
bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count != 0) {
    const ssize_t done = write(fd, bytes, count);
    if (done < 0 && try_again(fd, POLLOUT)) continue;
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

}  // namespace

bool prepare_streams() {
  // The locale is asked only for its character set, and only for a terminal:
  // pipes and files get the programs' bytes as they are.
  if (isatty(1) == 0 || std::setlocale(LC_CTYPE, "") == nullptr) return false;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

std::ptrdiff_t read_input(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = read(0, into, room > SSIZE_MAX ? SSIZE_MAX : room);
    if (got >= 0) return got;
    if (try_again(0, POLLIN)) continue;
    return errno == EBADF ? 0 : -1;  // no standard input at all is empty
  }
}

bool write_output(const char* bytes, std::size_t count) {
  return write_all(1, bytes, count);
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

#endif

void write_error(const char* bytes, std::size_t count) {
  (void)write_all(2, bytes, count);  // there is nowhere left to complain
}

}  // namespace console::platform
