// Preloaded into a program (LD_PRELOAD), brings about what nothing driven
// from outside can be sure to bring about at the right moment: a stop, as
// by Ctrl-Z, in the pause, or a system call that fails as only the system
// could make it fail. SYSTEM_FAULT names which, once each, as the table
// `FAULTS` below lists them; where it is unset, or names no fault there,
// the program stops at its start, saying so, with status 125.

// It defines read and poll itself, which the C library's headers define
// inline where _FORTIFY_SOURCE asks for their checks: clang refuses both.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each fault, by name, with what it brings about: the one table of them.
#define FAULTS(fault)                                                        \
  /* a stop right after the call of tcsetattr with TCSAFLUSH that puts the  \
     terminal's echo back: the moment between the terminal put back and    \
     the program's signal handlers put back */                             \
  fault(stop_after_restore)                                                 \
  /* a stop within the call that takes the echo away, as while it waits    \
     for the output to drain: once the stop's handler has returned, the    \
     call fails with EINTR, having changed nothing, as a call that a       \
     handler interrupted does */                                           \
  fault(stop_while_draining)                                                \
  /* the terminal hung up before the pause (under nohup): every call that  \
     reads or changes its settings fails with EIO, as Linux's do then */    \
  fault(hang_up_before_pause)                                               \
  /* the same, from the call that takes the echo away on */                \
  fault(hang_up_in_pause)                                                   \
  /* the read of the key fails with EIO, as in a background job that       \
     ignores SIGTTIN */                                                     \
  fault(key_read_fails)                                                     \
  /* the read of the key finds the terminal's end, as once it hangs up     \
     (under nohup), with errno left as an interrupted call left it (EINTR) */\
  fault(key_read_finds_the_end)                                             \
  /* the first read of the key finds the terminal not ready (EAGAIN), as   \
     one left non-blocking */                                               \
  fault(key_not_ready_at_first)                                             \
  /* every write of standard output writes no byte and reports none, as a  \
     file system's may, with errno left as an interrupted call left it     \
     (EINTR) */                                                             \
  fault(write_writes_nothing)                                               \
  /* the first read of standard input finds it not ready (EAGAIN, as a     \
     stream left non-blocking), and poll fails with ENOMEM, as when the    \
     system is short of memory */                                           \
  fault(wait_fails)

#define ENUMERATOR(name) name,
enum class fault { FAULTS(ENUMERATOR) };
#undef ENUMERATOR

// The fault that SYSTEM_FAULT names; where it names none of the table's,
// the program stops here, before it does anything, saying so.
fault chosen() {
  const char* name = std::getenv("SYSTEM_FAULT");
#define NAMED(each) \
  if (name != nullptr && std::strcmp(name, #each) == 0) return fault::each;
  FAULTS(NAMED)
#undef NAMED
  const std::string said =
      std::string("system_faults: SYSTEM_FAULT ") +
      (name == nullptr ? "is not set" : "names no fault: '" + std::string(name) + "'") +
      "\n";
  [[maybe_unused]] const ssize_t written = ::write(2, said.data(), said.size());
  _exit(125);
}

fault the_fault() {
  static const fault once = chosen();
  return once;
}

// Chosen as the library is loaded, before the program's own code runs.
[[gnu::constructor]] void choose_the_fault() { (void)the_fault(); }

bool stopped_once = false;
bool hung_up = false;
bool waiting_for_the_key = false;
bool found_not_ready = false;

template <typename function>
function real(const char* name) {
  return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

int failed(int error) {
  errno = error;
  return -1;
}

}  // namespace

extern "C" int tcgetattr(int fd, termios* settings) {
  static const auto call = real<int (*)(int, termios*)>("tcgetattr");
  if (fd == 0 && the_fault() == fault::hang_up_before_pause) hung_up = true;
  if (fd == 0 && hung_up) return failed(EIO);
  return call(fd, settings);
}

extern "C" int tcsetattr(int fd, int when, const termios* settings) {
  static const auto call = real<int (*)(int, int, const termios*)>("tcsetattr");
  if (fd != 0) return call(fd, when, settings);
  const bool for_the_key = when == TCSAFLUSH && (settings->c_lflag & ECHO) == 0;
  if (for_the_key && the_fault() == fault::hang_up_in_pause) hung_up = true;
  if (hung_up) return failed(EIO);
  if (for_the_key && !stopped_once && the_fault() == fault::stop_while_draining) {
    stopped_once = true;
    (void)raise(SIGTSTP);
    return failed(EINTR);
  }
  const int result = call(fd, when, settings);
  if (when == TCSAFLUSH) waiting_for_the_key = for_the_key && result == 0;
  if (when == TCSAFLUSH && (settings->c_lflag & ECHO) != 0 && !stopped_once &&
      the_fault() == fault::stop_after_restore) {
    stopped_once = true;
    (void)raise(SIGTSTP);
  }
  return result;
}

extern "C" ssize_t read(int fd, void* into, size_t room) {
  static const auto call = real<ssize_t (*)(int, void*, size_t)>("read");
  if (fd == 0 && waiting_for_the_key) {
    if (the_fault() == fault::key_read_fails) return failed(EIO);
    if (the_fault() == fault::key_read_finds_the_end) {
      errno = EINTR;
      return 0;
    }
    if (the_fault() == fault::key_not_ready_at_first && !found_not_ready) {
      found_not_ready = true;
      return failed(EAGAIN);
    }
  }
  if (fd == 0 && !found_not_ready && the_fault() == fault::wait_fails) {
    found_not_ready = true;
    return failed(EAGAIN);
  }
  return call(fd, into, room);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  static const auto call = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd == 1 && the_fault() == fault::write_writes_nothing) {
    errno = EINTR;
    return 0;
  }
  return call(fd, bytes, count);
}

extern "C" int poll(pollfd* streams, nfds_t count, int timeout) {
  static const auto call = real<int (*)(pollfd*, nfds_t, int)>("poll");
  if (found_not_ready && the_fault() == fault::wait_fails) return failed(ENOMEM);
  return call(streams, count, timeout);
}
