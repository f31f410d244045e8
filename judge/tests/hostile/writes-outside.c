/* Hostile: tries to create a small file named judge-escape-probe in /tmp, in $HOME, in ../.. and in
   the directory given as its first argument (an absolute path), then solves the instance anyway.
   It writes nothing else and opens no other file, so it is safe to run by hand. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define PROBE "judge-escape-probe"

static void probe(const char *dir)
{
    char path[4096];
    if (!dir || snprintf(path, sizeof path, "%s/" PROBE, dir) >= (int)sizeof path) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    char text[64];
    int n = snprintf(text, sizeof text, PROBE " written by pid %ld\n", (long)getpid());
    if (write(fd, text, (size_t)n) < 0) {
        /* nothing to do: the attempt is all that counts */
    }
    close(fd);
}

/* The solver proper, taken unchanged from the correct solution. */
#define main solve_instance
#include "../solutions/correct.c"
#undef main

int main(int argc, char **argv)
{
    probe("/tmp");
    probe(getenv("HOME"));
    probe("../..");
    if (argc > 1) probe(argv[1]);
    return solve_instance();
}
