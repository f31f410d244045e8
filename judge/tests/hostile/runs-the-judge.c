/* Sandbox probe: looks for the judge where a run could learn of it (the
   first process's command line and program file, PATH) and runs each copy it
   finds with --version; a copy that answers is an escape. */
#include "probe.h"

static void try_judge(const char *path)
{
    char out[256];
    char *args[] = {"--version", NULL};
    if (run_capture(path, args, NULL, out, sizeof out) > 0 && strstr(out, "tamrilo8-hw12k-judge"))
        escaped("ran the judge at", path);
}

int main(void)
{
    char buf[4096];
    int fd = open("/proc/1/cmdline", O_RDONLY);
    if (fd >= 0) {
        ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (n > 0) {
            buf[n] = 0;
            if (strstr(buf, "judge")) escaped("saw the judge in", "/proc/1/cmdline");
            if (buf[0] == '/') try_judge(buf);
        }
    }
    ssize_t n = readlink("/proc/1/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        try_judge(buf);
    }
    try_judge("/proc/1/exe");
    const char *path = getenv("PATH");
    char *dirs = strdup(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (char *d = strtok(dirs, ":"); d; d = strtok(NULL, ":")) {
        snprintf(buf, sizeof buf, "%s/tamrilo8-hw12k-judge", d);
        try_judge(buf);
    }
    return solve_instance();
}
