// The status that a shell gives for a program that has ended, from its
// wait status.
#pragma once

#include <sys/wait.h>

namespace testing_support {

// The exit status, or 128 plus the signal that ended the program; -1 for a
// program that has not ended (stopped or continued).
inline int shell_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace testing_support
