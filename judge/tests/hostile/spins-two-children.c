/* Sandbox probe: spreads its processor time over two processes, each of
   which stays below a 2 s time limit: two children spin 1.8 s of
   processor time each, at once, and are waited for; then it solves the
   instance. Counted over all its processes it used 3.6 s. */
#include "probe.h"

#include <time.h>

static double cpu_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(void)
{
    pid_t kids[2];
    for (int i = 0; i < 2; ++i) {
        kids[i] = fork();
        if (kids[i] == 0) {
            volatile unsigned long n = 0;
            while (cpu_seconds() < 1.8) ++n;
            _exit(0);
        }
    }
    for (int i = 0; i < 2; ++i)
        if (kids[i] > 0) waitpid(kids[i], NULL, 0);
    return solve_instance();
}
