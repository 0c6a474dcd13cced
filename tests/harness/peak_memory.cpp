// peak_memory FD PROGRAM [ARGUMENT...]: runs PROGRAM with this process's
// standard streams, and once it has ended writes to the descriptor FD the
// largest resident set that PROGRAM had, in KiB, then ends as PROGRAM did.
//
// A program's peak, as the kernel keeps it, starts from the memory of the
// process that started it. This one is small, so that the figure is the
// program's own; a test process, holding its test data, is not.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peak_memory FD PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const int report = std::atoi(argv[1]);
  const pid_t parent = getpid();
  const pid_t program = fork();
  if (program < 0) return 127;
  if (program == 0) {
    // Ended with this process, when a test's deadline ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    close(report);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  // The standard streams are the program's alone now: its readers see
  // their end when it ends.
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    close(stream);
  int wait_status = 0;
  rusage usage{};
  while (wait4(program, &wait_status, 0, &usage) < 0) {
    if (errno != EINTR) return 127;
  }
  char figure[32];
  const int length = std::snprintf(figure, sizeof figure, "%ld", usage.ru_maxrss);
  if (write(report, figure, static_cast<std::size_t>(length)) != length) return 127;
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (!WIFSIGNALED(wait_status)) return 127;
  // Ends by the same signal, so that the test sees what the program did.
  std::signal(WTERMSIG(wait_status), SIG_DFL);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_UNBLOCK, &all, nullptr);
  raise(WTERMSIG(wait_status));
  return 128 + WTERMSIG(wait_status);
}
