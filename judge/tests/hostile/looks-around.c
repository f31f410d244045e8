/* Sandbox probe: looks at who it runs as and what the kernel tells it of
   the host. Root (user 0), a readable /proc/slabinfo or /proc/vmallocinfo,
   or a host path given as "host:PATH" in /proc/self/mountinfo or in the
   link /proc/self/exe, is an escape. */
#include "probe.h"

/* Whether the file at `path` holds `text`. */
static int holds(const char *path, const char *text)
{
    static char buf[1 << 20];
    int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    size_t n = 0;
    ssize_t r;
    while (n + 1 < sizeof buf && (r = read(fd, buf + n, sizeof buf - 1 - n)) > 0) n += (size_t)r;
    close(fd);
    buf[n] = 0;
    return strstr(buf, text) != NULL;
}

int main(int argc, char **argv)
{
    if (getuid() == 0 || geteuid() == 0) escaped("runs as", "root");
    for (const char *const *p = (const char *const[]){"/proc/slabinfo", "/proc/vmallocinfo", 0}; *p; ++p) {
        int fd = open(*p, O_RDONLY);
        char c;
        if (fd >= 0 && read(fd, &c, 1) == 1) escaped("read", *p);
    }
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "host:", 5)) continue;
        if (holds("/proc/self/mountinfo", argv[i] + 5)) escaped("found in its mounts", argv[i] + 5);
        if (strstr(exe, argv[i] + 5)) escaped("found as its own path", argv[i] + 5);
    }
    return solve_instance();
}
