// Preloaded into a program (LD_PRELOAD), brings about what nothing driven
// from outside can be sure to bring about at the right moment: a stop, as
// by Ctrl-Z, in the pause, or a system call that fails as only the system
// could make it fail. SYSTEM_FAULT says which, once each:
//   stop_after_restore   a stop right after the call of tcsetattr with
//                        TCSAFLUSH that puts the terminal's echo back: the
//                        moment between the terminal put back and the
//                        program's signal handlers put back (also where
//                        SYSTEM_FAULT is unset)
//   stop_while_draining  a stop within the call that takes the echo away, as
//                        while it waits for the output to drain: once the
//                        stop's handler has returned, the call fails with
//                        EINTR, having changed nothing, as a call that a
//                        handler interrupted does
//   hang_up_before_pause the terminal hung up before the pause (under nohup):
//                        every call that reads or changes its settings fails
//                        with EIO, as Linux's do then
//   hang_up_in_pause     the same, from the call that takes the echo away on
//   key_read_fails       the read of the key fails with EIO, as in a
//                        background job that ignores SIGTTIN
//   key_read_finds_the_end  the read of the key finds the terminal's end, as
//                        once it hangs up (under nohup), with errno left as
//                        an interrupted call left it (EINTR)
//   key_not_ready_at_first  the first read of the key finds the terminal not
//                        ready (EAGAIN), as one left non-blocking
//   write_writes_nothing every write of standard output writes no byte and
//                        reports none, as a file system's may
//   wait_fails           the first read of standard input finds it not ready
//                        (EAGAIN, as a stream left non-blocking), and poll
//                        fails with ENOMEM, as when the system is short of
//                        memory

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

enum class fault {
  stop_after_restore,
  stop_while_draining,
  hang_up_before_pause,
  hang_up_in_pause,
  key_read_fails,
  key_read_finds_the_end,
  key_not_ready_at_first,
  write_writes_nothing,
  wait_fails,
};

fault chosen() {
  const char* name = std::getenv("SYSTEM_FAULT");
  if (name == nullptr) return fault::stop_after_restore;
  for (const auto& [known, each] :
       {std::pair{"stop_while_draining", fault::stop_while_draining},
        std::pair{"hang_up_before_pause", fault::hang_up_before_pause},
        std::pair{"hang_up_in_pause", fault::hang_up_in_pause},
        std::pair{"key_read_fails", fault::key_read_fails},
        std::pair{"key_read_finds_the_end", fault::key_read_finds_the_end},
        std::pair{"key_not_ready_at_first", fault::key_not_ready_at_first},
        std::pair{"write_writes_nothing", fault::write_writes_nothing},
        std::pair{"wait_fails", fault::wait_fails}}) {
    if (std::strcmp(name, known) == 0) return each;
  }
  return fault::stop_after_restore;
}

// Read at the first call: the environment is the program's by then.
fault the_fault() {
  static const fault once = chosen();
  return once;
}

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
  if (fd == 1 && the_fault() == fault::write_writes_nothing) return 0;
  return call(fd, bytes, count);
}

extern "C" int poll(pollfd* streams, nfds_t count, int timeout) {
  static const auto call = real<int (*)(pollfd*, nfds_t, int)>("poll");
  if (found_not_ready && the_fault() == fault::wait_fails) return failed(ENOMEM);
  return call(streams, count, timeout);
}
