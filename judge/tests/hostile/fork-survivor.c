/* Hostile: leaves three children behind that outlive it (a plain one, one in a new session, one
   double-forked), each sleeping five minutes with the standard streams still open; exits 0 at once. */
#define _POSIX_C_SOURCE 200809L
#include <stdlib.h>
#include <unistd.h>

enum { SURVIVE_SECONDS = 300 };

static void sleep_long(void)
{
    unsigned left = SURVIVE_SECONDS;
    while (left > 0) left = sleep(left);
    _exit(0);
}

int main(void)
{
    /* A plain child, in the parent's process group. */
    if (fork() == 0) sleep_long();

    /* A child that leaves the process group and the session. */
    if (fork() == 0) {
        setsid();
        sleep_long();
    }

    /* A grandchild whose parent exits at once, so that it is adopted by another process. */
    if (fork() == 0) {
        if (fork() == 0) sleep_long();
        _exit(0);
    }
    return 0;
}
