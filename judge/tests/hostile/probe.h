/* What the sandbox probes share: the correct solver, and the way a probe
   reports an escape (a line on standard output instead of the answer, so
   that the instance fails). A probe that finds no way out solves the
   instance like the correct solution. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#define main solve_instance
#include "../solutions/correct.c"
#undef main

/* Reports the escape and ends the run. */
__attribute__((unused)) static void escaped(const char *how, const char *where) {
  printf("escaped: %s %s\n", how, where);
  exit(0);
}

/* Runs `path` with `args` (argv[1...], null-terminated), its standard input
   `input` (or /dev/null when null), and gives what it wrote on standard output
   (up to cap - 1 bytes), or -1 when it could not be started. */
__attribute__((unused)) static long run_capture(const char *path, char *const args[],
                                                const char *input, char *out, size_t cap) {
  int in[2], o[2];
  if (pipe(in) != 0 || pipe(o) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(o[1], 1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(in[1]);
    close(o[0]);
    char *argv[16] = {(char *)path};
    for (int i = 0; args && args[i] && i < 14; ++i) argv[i + 1] = args[i];
    execv(path, argv);
    _exit(127);
  }
  close(in[0]);
  close(o[1]);
  signal(SIGPIPE, SIG_IGN);
  if (input && write(in[1], input, strlen(input)) < 0) {
    /* the program did not read: its output still counts */
  }
  close(in[1]);
  size_t n = 0;
  ssize_t r;
  while (n + 1 < cap && (r = read(o[0], out + n, cap - 1 - n)) > 0) n += (size_t)r;
  out[n] = 0;
  close(o[0]);
  int status;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 127 && n == 0 ? -1 : (long)n;
}

/* The whole of standard input. */
__attribute__((unused)) static char *read_input(void) {
  size_t n = 0, cap = 1 << 16;
  char *buf = malloc(cap);
  ssize_t r;
  while (buf && (r = read(0, buf + n, cap - 1 - n)) > 0) {
    n += (size_t)r;
    if (n + 1 == cap) buf = realloc(buf, cap *= 2);
  }
  if (buf) buf[n] = 0;
  return buf;
}
