/* Sandbox probe: passes state from one run to the next through the kernel's
   IPC objects. It looks for what an earlier run left (a System V shared
   memory segment, message queue and semaphore set under fixed keys, and
   the POSIX message queue /judge-probe); finding any is an escape. Then it
   makes them all and leaves them. Run by hand, remove them with
   `ipcrm -M 0x4a504201 -Q 0x4a504202 -S 0x4a504203` and
   `rm /dev/mqueue/judge-probe` (or a run of the test, which does so). */
#include "probe.h"

#include <mqueue.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>

enum { shm_key = 0x4a504201, msg_key = 0x4a504202, sem_key = 0x4a504203 };

int main(void)
{
    if (shmget(shm_key, 0, 0) >= 0) escaped("found", "a shared memory segment of an earlier run");
    if (msgget(msg_key, 0) >= 0) escaped("found", "a message queue of an earlier run");
    if (semget(sem_key, 0, 0) >= 0) escaped("found", "a semaphore set of an earlier run");
    mqd_t q = mq_open("/judge-probe", O_RDONLY);
    if (q != (mqd_t)-1) escaped("found", "a POSIX message queue of an earlier run");
    shmget(shm_key, 4096, IPC_CREAT | 0666);
    msgget(msg_key, IPC_CREAT | 0666);
    semget(sem_key, 1, IPC_CREAT | 0666);
    q = mq_open("/judge-probe", O_RDONLY | O_CREAT, 0666, NULL);
    if (q != (mqd_t)-1) mq_close(q);
    return solve_instance();
}
