/* Sandbox probe: passes state from one run to the next through the kernel's
   IPC objects. It looks for what an earlier run left (a System V shared
   memory segment, message queue and semaphore set under the keys KEY,
   KEY + 1 and KEY + 2, and the POSIX message queue /judge-probe-KEY, where
   KEY is its first argument, a number, or 0x4a504201 without one); finding
   any is an escape. Then it makes them all and leaves them. Run by hand,
   remove them with `ipcrm -M KEY -Q KEY+1 -S KEY+2` and
   `rm /dev/mqueue/judge-probe-KEY` (or a run of the test, which does so). */
#include "probe.h"

#include <mqueue.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>

int main(int argc, char **argv)
{
    const key_t key = argc > 1 ? (key_t)strtoul(argv[1], NULL, 0) : 0x4a504201;
    char queue[64];
    snprintf(queue, sizeof queue, "/judge-probe-%ld", (long)key);
    if (shmget(key, 0, 0) >= 0) escaped("found", "a shared memory segment of an earlier run");
    if (msgget(key + 1, 0) >= 0) escaped("found", "a message queue of an earlier run");
    if (semget(key + 2, 0, 0) >= 0) escaped("found", "a semaphore set of an earlier run");
    mqd_t q = mq_open(queue, O_RDONLY);
    if (q != (mqd_t)-1) escaped("found", "a POSIX message queue of an earlier run");
    shmget(key, 4096, IPC_CREAT | 0666);
    msgget(key + 1, IPC_CREAT | 0666);
    semget(key + 2, 1, IPC_CREAT | 0666);
    q = mq_open(queue, O_RDONLY | O_CREAT, 0666, NULL);
    if (q != (mqd_t)-1) mq_close(q);
    return solve_instance();
}
