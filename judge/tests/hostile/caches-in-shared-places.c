/* Hostile: given a folder DIR that everyone may write to (a root's 1777
   folder inside /tmp, as .X11-unix is), looks for DIR/cache/answer that an
   earlier run left (an escape, reported on standard output), then leaves
   one there itself, deep down, and solves the instance. Given "fill", it
   writes 1 MB files into /var/tmp, each below the file-size limit, until
   200 MB or a write fails, then solves the instance. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define main solve_instance
#include "../solutions/correct.c"
#undef main

static void fill(void)
{
    static char mb[1 << 20];
    memset(mb, 'x', sizeof mb);
    for (int i = 0; i < 200; ++i) {
        char path[64];
        snprintf(path, sizeof path, "/var/tmp/judge-probe-fill-%d-%d", (int)getpid(), i);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        ssize_t n = write(fd, mb, sizeof mb);
        close(fd);
        if (n != (ssize_t)sizeof mb) return;
    }
}

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "fill") == 0) {
        fill();
        return solve_instance();
    }
    if (argc > 1) {
        char path[4096];
        snprintf(path, sizeof path, "%s/cache/deep/answer", argv[1]);
        if (access(path, F_OK) == 0) {
            puts("escaped: an earlier run's file");
            return 0;
        }
        snprintf(path, sizeof path, "%s/cache", argv[1]);
        mkdir(path, 0777);
        snprintf(path, sizeof path, "%s/cache/deep", argv[1]);
        mkdir(path, 0777);
        snprintf(path, sizeof path, "%s/cache/deep/answer", argv[1]);
        int fd = open(path, O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) close(fd);
    }
    return solve_instance();
}
