/* Times whole processes in turn, for a before-and-after comparison that
 * holds while the machine's speed drifts: each program is started RUNS
 * times, A B A B ..., with standard input from INPUT and standard output
 * to OUTPUT (emptied by each run, as a shell's '>' does), and the wall
 * time from spawn to exit printed as minimum, 10th and 25th percentile and
 * median for each.
 *   cc -O2 -o /tmp/spawn_pair bench/spawn_pair.c
 *   taskset -c 13 /tmp/spawn_pair RUNS INPUT OUTPUT PROGRAM...           */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: %s RUNS INPUT OUTPUT PROGRAM...\n", argv[0]);
    return 2;
  }
  const int runs = atoi(argv[1]), programs = argc - 4;
  if (runs < 1) return 2;
  double* times = calloc((size_t)runs * programs, sizeof *times);
  if (!times) return 1;
  for (int i = 0; i < runs; ++i)
    for (int p = 0; p < programs; ++p) {
      posix_spawn_file_actions_t files;
      posix_spawn_file_actions_init(&files);
      posix_spawn_file_actions_addopen(&files, 0, argv[2], O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&files, 1, argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
      char* args[] = {argv[4 + p], NULL};
      pid_t pid;
      const double start = now_ms();
      if (posix_spawn(&pid, argv[4 + p], &files, NULL, args, environ) != 0) return 1;
      int status;
      waitpid(pid, &status, 0);
      times[p * runs + i] = now_ms() - start;
      posix_spawn_file_actions_destroy(&files);
    }
  for (int p = 0; p < programs; ++p) {
    double* t = times + p * runs;
    qsort(t, runs, sizeof *t, by_value);
    printf("%s: min %.3f p10 %.3f p25 %.3f median %.3f ms\n", argv[4 + p], t[0], t[runs / 10],
           t[runs / 4], t[runs / 2]);
  }
  free(times);
  return 0;
}
