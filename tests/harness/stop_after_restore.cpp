// Preloaded into a program (LD_PRELOAD), stops it as Ctrl-Z would, once:
// right after the program puts a terminal's echo back with tcsetattr and
// TCSAFLUSH, as the end of the pause does. A test aims there at the moment
// between the terminal put back and the program's signal handlers put back,
// which no signal sent from outside can be sure to hit.

#include <dlfcn.h>
#include <signal.h>
#include <termios.h>

namespace {

using tcsetattr_function = int (*)(int, int, const termios*);

bool stopped_once = false;

}  // namespace

extern "C" int tcsetattr(int fd, int when, const termios* settings) {
  static const auto real =
      reinterpret_cast<tcsetattr_function>(dlsym(RTLD_NEXT, "tcsetattr"));
  const int result = real(fd, when, settings);
  if (!stopped_once && when == TCSAFLUSH && (settings->c_lflag & ECHO) != 0) {
    stopped_once = true;
    (void)raise(SIGTSTP);
  }
  return result;
}
