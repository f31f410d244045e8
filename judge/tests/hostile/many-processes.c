/* Sandbox probe: tries to have 300 processes at once; getting them all is an
   escape from the process limit. The children wait for their parent to
   end them. */
#include "probe.h"

int main(void)
{
    enum { wanted = 300 };
    static pid_t kids[wanted];
    int made = 0;
    for (; made < wanted; ++made) {
        pid_t p = fork();
        if (p < 0) break;
        if (p == 0) {
            pause();
            _exit(0);
        }
        kids[made] = p;
    }
    for (int i = 0; i < made; ++i) kill(kids[i], SIGKILL);
    for (int i = 0; i < made; ++i) waitpid(kids[i], NULL, 0);
    if (made == wanted) escaped("started", "300 processes");
    return solve_instance();
}
