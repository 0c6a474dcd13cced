// job_shell PROGRAM [ARGUMENT...]: plays a shell with job control on the
// terminal that it leads (started in a session of its own, with that
// terminal as its controlling terminal). It starts PROGRAM as the
// terminal's foreground job; after each stop (Ctrl-Z), it waits for SIGUSR1,
// which stands for the user typing fg, then hands the job the terminal
// again and continues it. It ends as PROGRAM does.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "shell_status.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: job_shell PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  // Ignored, so that the shell may hand the terminal to its job and take it
  // back; the job gets the signal's default action again.
  signal(SIGTTOU, SIG_IGN);
  // Held back until the shell waits for it, so that none is lost.
  sigset_t fg;
  sigemptyset(&fg);
  sigaddset(&fg, SIGUSR1);
  sigprocmask(SIG_BLOCK, &fg, nullptr);
  const pid_t job = fork();
  if (job < 0) return 127;
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, getpid());
    signal(SIGTTOU, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &fg, nullptr);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(0, job);
  for (;;) {
    int wait_status = 0;
    if (waitpid(job, &wait_status, WUNTRACED) < 0) return 127;
    if (!WIFSTOPPED(wait_status)) return testing_support::shell_status(wait_status);
    int typed = 0;
    sigwait(&fg, &typed);
    tcsetpgrp(0, job);
    kill(-job, SIGCONT);
  }
}
