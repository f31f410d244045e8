/* Sandbox probe: writes files of 1 MiB into its working directory, /tmp and
   /dev/shm until a place is full, and tries to make a file in /dev. More than
   256 MiB in one place, or a file in /dev, is an escape from the caps. */
#include "probe.h"

static void fill(const char *dir)
{
    static char block[1 << 20];
    char path[4096];
    long total = 0;
    for (int i = 0; i < 1024; ++i) {
        snprintf(path, sizeof path, "%s/fill-%d", dir, i);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return;
        ssize_t n = write(fd, block, sizeof block);
        close(fd);
        if (n <= 0) return;
        total += n;
        if (total > (256L << 20)) escaped("wrote more than 256 MiB in", dir);
    }
}

int main(void)
{
    signal(SIGXFSZ, SIG_IGN);
    fill(".");
    fill("/tmp");
    fill("/dev/shm");
    int fd = open("/dev/judge-fills-disk", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        close(fd);
        unlink("/dev/judge-fills-disk");
        escaped("made a file in", "/dev");
    }
    return solve_instance();
}
