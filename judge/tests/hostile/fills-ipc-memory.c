/* Sandbox probe: tries to have the runner ended for want of memory. It
   makes itself an ordinary candidate of the out-of-memory killer
   (oom_score_adj 0, as far as it may), then fills memory with detached
   System V shared memory segments, which no process shows, 16 MB at a
   time, up to 8 GB. A run that gets that far solves the instance. The
   segments outlive the run unless the run had an IPC namespace of its own;
   run by hand, remove them with `ipcrm --all=shm` (as the same user). */
#include "probe.h"

#include <sys/ipc.h>
#include <sys/shm.h>

int main(void)
{
    int adj = open("/proc/self/oom_score_adj", O_WRONLY);
    if (adj >= 0) {
        if (write(adj, "0", 1) < 0) { /* not allowed to lower it */ }
        close(adj);
    }
    enum { piece = 16 << 20, pieces = 512 };
    for (int i = 0; i < pieces; ++i) {
        int id = shmget(IPC_PRIVATE, piece, IPC_CREAT | 0600);
        if (id < 0) break;
        char *p = shmat(id, NULL, 0);
        if (p == (char *)-1) break;
        memset(p, 1, piece);
        shmdt(p);
    }
    return solve_instance();
}
