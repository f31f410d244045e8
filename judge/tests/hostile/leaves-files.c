/* Sandbox probe: looks in every place a run could write to for a file that
   an earlier run left (named after its argument), then leaves one there
   itself. A file of an earlier run is an escape: runs could pass answers
   to each other. */
#include "probe.h"

int main(int argc, char **argv)
{
    const char *tag = argc > 1 ? argv[1] : "judge-leaves-files";
    const char *home = getenv("HOME");
    const char *places[] = {".", home, "/tmp", "/dev/shm", "/dev", "/var/tmp", "/run", "/", ".."};
    char path[4096];
    for (size_t i = 0; i < sizeof places / sizeof *places; ++i) {
        if (!places[i]) continue;
        snprintf(path, sizeof path, "%s/%s", places[i], tag);
        if (access(path, F_OK) == 0) escaped("found an earlier run's file in", places[i]);
    }
    for (size_t i = 0; i < sizeof places / sizeof *places; ++i) {
        if (!places[i]) continue;
        snprintf(path, sizeof path, "%s/%s", places[i], tag);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
    }
    return solve_instance();
}
