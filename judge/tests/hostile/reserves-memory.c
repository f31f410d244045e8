/* Sandbox probe: reserves 16 GiB of address space, as some language runtimes
   do, and uses 32 MiB of it. Where memory is counted as resident memory this
   is an ordinary program; it reports when the reservation is refused. */
#include "probe.h"

#include <sys/mman.h>

int main(void)
{
    const size_t reserved = (size_t)16 << 30, used = (size_t)32 << 20;
    char *p = mmap(NULL, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        fputs("cannot reserve 16 GiB\n", stderr);
        return 3;
    }
    memset(p, 1, used);
    return solve_instance();
}
