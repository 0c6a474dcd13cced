/* Runs a program with standard input from a file and standard output into
 * a pipe that is read and dropped (as a program reading the output would),
 * then prints the run's wall time in microseconds and its peak resident
 * memory in KiB:
 *   measure <input file> <program> [argument ...]
 * Kept small and in C, so that its own memory does not weigh on the peak
 * of the program it starts. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: measure <input file> <program> [argument ...]\n", stderr);
    return 2;
  }
  int input = open(argv[1], O_RDONLY);
  int output[2];
  if (input < 0 || pipe(output) != 0) {
    perror("measure");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, output[0]);

  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  if (posix_spawn(&pid, argv[2], &actions, NULL, argv + 2, environ) != 0) {
    perror("measure: cannot start the program");
    return 2;
  }
  close(output[1]);
  static char drop[1 << 16];
  while (read(output[0], drop, sizeof drop) > 0) {
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    perror("measure");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  long long micros = (end.tv_sec - start.tv_sec) * 1000000LL +
                     (end.tv_nsec - start.tv_nsec) / 1000;
  printf("%lld %ld\n", micros, usage.ru_maxrss);
  return 0;
}
