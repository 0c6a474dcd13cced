// Linux and the other POSIX systems. Streams that another program left
// non-blocking are waited on; the programs' own texts reach a terminal, and
// standard error, in the locale's character set; and the pause is a key
// wait of our own.

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace console::platform {
namespace {

// Which of standard input, output and error (0, 1, 2) are terminals.
std::array<bool, 3> on_terminal{};

// The errno of the last read or write that failed, or 0 where it set none.
int failed_with = 0;

// Whether the locale that the user named (LC_ALL, LC_CTYPE or LANG, the
// first that is set) says UTF-8 in its name, as es_ES.UTF-8 does.
bool named_in_utf8() {
  // Called once setlocale failed, which it does only for a locale that one
  // of them names: with none set, it takes the C locale, which the C
  // library holds and cannot fail to take. So the loop never runs out.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {  // GCOVR_EXCL_BR_LINE: above
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    // The character set stands between the dot and an @modifier.
    const char* dot = std::strchr(value, '.');
    if (dot == nullptr) return false;
    const std::size_t length = std::strcspn(dot + 1, "@");
    return (length == 5 && std::strncmp(dot + 1, "UTF-8", 5) == 0) ||
           (length == 4 && std::strncmp(dot + 1, "utf8", 4) == 0);
  }
  return false;  // not reached: one of them names the locale
}

// How the programs' own texts go out in the character set of the user's
// locale. A locale that this system lacks still tells its character set by
// its name; one that does not is taken for plain ASCII.
own_text_form locale_form() {
  if (std::setlocale(LC_CTYPE, "") == nullptr)
    return named_in_utf8() ? own_text_form::utf8 : own_text_form::ascii;
  const char* set = nl_langinfo(CODESET);
  if (std::strcmp(set, "UTF-8") == 0) return own_text_form::utf8;
  // These hold every letter of ours at the byte Windows-1252 has it at.
  for (const char* same : {"ISO-8859-1", "ISO-8859-15", "CP1252"}) {
    if (std::strcmp(set, same) == 0) return own_text_form::as_is;
  }
  return own_text_form::ascii;
}

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT); false if it
// cannot tell.
bool wait_until_ready(int fd, short events) {
  pollfd stream{fd, events, 0};
  while (poll(&stream, 1, -1) < 0) {
    if (errno != EINTR) return false;  // the system short of memory
  }
  return true;
}

// Whether the call that failed with `errno` should be made again: it was
// interrupted, or its stream was not ready (left non-blocking by another
// program) and now is.
bool try_again(int fd, short events) {
  if (errno == EINTR) return true;
  // EWOULDBLOCK is tested only where it is not EAGAIN, as it is on Linux.
  if (errno == EAGAIN || (EWOULDBLOCK != EAGAIN && errno == EWOULDBLOCK))
    return wait_until_ready(fd, events);
  return false;
}

// Writes all of `bytes` to `fd` (standard output or error); false when it
// cannot.
bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count != 0) {
    const ssize_t done = write(fd, bytes, count);
    if (done < 0 && try_again(fd, POLLOUT)) continue;
    if (done <= 0) {
      failed_with = done < 0 ? errno : 0;  // 0: it wrote nothing, said nothing
      return false;
    }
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

// Changes the settings of the terminal at standard input to `settings`,
// once what was written to it has drained, and drops what was typed but
// not read; false if it cannot. A stop meanwhile (Ctrl-Z) interrupts the
// wait for the output, as the handlers restart no call: it is made again.
bool change_terminal(const termios& settings) {
  while (tcsetattr(0, TCSAFLUSH, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Has `signal_number` handled as `action` and keeps what it did before in
// `before`; leaves it alone where the user chose to ignore it (nohup, or a
// background job of a shell without job control).
void handle_unless_ignored(int signal_number, const struct sigaction& action,
                           struct sigaction& before) {
  (void)sigaction(signal_number, nullptr, &before);
  if (before.sa_handler != SIG_IGN)
    (void)sigaction(signal_number, &action, nullptr);
}

// Waits for one key on the terminal at standard input, with the terminal's
// settings put back afterwards, also when a signal ends or stops the
// program meanwhile.
void wait_for_key() {
  if (tcgetattr(0, &saved_settings) != 0) return;  // it hung up: see below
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
    handle_unless_ignored(ending_signals[i], ending, before_ending[i]);
  handle_unless_ignored(SIGTSTP, stopping, before_stopping);

  // Flushing drops keys typed before the question: the pause wants a new one.
  // Once isatty has found the terminal, the calls on it fail only if it
  // hangs up meanwhile (under nohup); the read also with EIO, in a
  // background job that ignores SIGTTIN. Either ends the wait as a key
  // would.
  const bool changed = change_terminal(key_settings);
  if (changed) {
    char key = 0;
    while (read(0, &key, 1) < 0 && try_again(0, POLLIN)) {
    }
  }

  // From here until the handlers are put back, a signal waits: a Ctrl-Z
  // that came between the terminal put back and its handler's removal
  // would change the terminal again, after the program is continued.
  sigset_t handled;
  sigset_t before_blocking;
  sigemptyset(&handled);
  for (const int signal_number : ending_signals) sigaddset(&handled, signal_number);
  sigaddset(&handled, SIGTSTP);
  sigprocmask(SIG_BLOCK, &handled, &before_blocking);
  // Flushing again drops the rest of a key that sends several bytes.
  if (changed) (void)change_terminal(saved_settings);
  for (std::size_t i = 0; i < ending_signals.size(); ++i)  // put back
    sigaction(ending_signals[i], &before_ending[i], nullptr);
  sigaction(SIGTSTP, &before_stopping, nullptr);
  sigprocmask(SIG_SETMASK, &before_blocking, nullptr);
}

}  // namespace

own_text_form prepare_streams() {
  for (int fd = 0; fd < 3; ++fd) on_terminal[fd] = isatty(fd) != 0;
  // The system's reasons for a failure come in the user's language.
  (void)std::setlocale(LC_MESSAGES, "");
  // Pipes and files get the programs' bytes as they are: the ñ of a
  // question stays 0xF1. A terminal gets characters, as messages do.
  return on_terminal[1] ? locale_form() : own_text_form::as_is;
}

own_text_form error_text_form() { return locale_form(); }

bool input_in_utf8() { return locale_form() == own_text_form::utf8; }

bool is_terminal(int stream) { return on_terminal[stream]; }

void name_the_manual(output& out, const char* program) {
  print(out, "man ", typed{program});
}

const char* failure_reason() {
  if (failed_with == 0) return nullptr;  // see write_all
  // Nothing else runs meanwhile: the text stays until it is written.
  return std::strerror(failed_with);  // NOLINT(concurrency-mt-unsafe)
}

std::ptrdiff_t read_input(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = read(0, into, room);
    if (got >= 0) return got;
    if (try_again(0, POLLIN)) continue;
    // No standard input at all is an empty one; one open only for writing
    // cannot be read.
    if (errno == EBADF && fcntl(0, F_GETFD) < 0) return 0;
    failed_with = errno;
    return -1;
  }
}

bool write_output(const char* bytes, std::size_t count) {
  return write_all(1, bytes, count);
}

void write_error(const char* bytes, std::size_t count) {
  (void)write_all(2, bytes, count);  // there is nowhere left to complain
}

void pause(output& out) {
  print(out, "\nPresione una tecla para continuar . . . ");
  flush(out);
  if (on_terminal[0]) wait_for_key();
  print(out, "\n");
}

}  // namespace console::platform
