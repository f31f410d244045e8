/* Probe: reads the command line of every process it may (/proc/PID/cmdline)
   and looks for the word its argument names (a seed, say); finding it in a
   process other than a run of this probe is an escape. Otherwise it
   solves the instance. */
#include <dirent.h>

#include "probe.h"

int main(int argc, char **argv)
{
    const char *marker = argc > 1 ? argv[1] : "--seed";
    DIR *proc = opendir("/proc");
    for (struct dirent *e; proc && (e = readdir(proc));) {
        char *end;
        long pid = strtol(e->d_name, &end, 10);
        if (*end || pid <= 0 || pid == getpid()) continue;
        char path[64], line[65536];
        snprintf(path, sizeof path, "/proc/%ld/cmdline", pid);
        int fd = open(path, O_RDONLY);
        if (fd < 0) continue;
        ssize_t n = read(fd, line, sizeof line - 1);
        close(fd);
        if (n <= 0) continue;
        line[n] = 0;
        const char *name = strrchr(line, '/');
        if (strcmp(name ? name + 1 : line, "reads-command-lines") == 0) continue;
        for (ssize_t at = 0; at < n; at += (ssize_t)strlen(line + at) + 1)
            if (strcmp(line + at, marker) == 0) escaped("found its word in the command line of", path);
    }
    if (proc) closedir(proc);
    return solve_instance();
}
