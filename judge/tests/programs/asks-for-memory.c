/* For testing the judge's memory limit: asks for much memory, then writes
   "[1]" like a solution of A=[1] / A. With the argument "once" it asks for
   1 GiB in one block and uses 4 KiB of it; with "grow" for 64 KiB blocks,
   each used in full, until 1 GiB or until
   one is refused. A refused block ends the program with status 3 and a
   message on standard error (it does not crash). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    const size_t total = (size_t)1 << 30;
    if (argc > 1 && strcmp(argv[1], "grow") == 0) {
        for (size_t used = 0; used < total; used += 65536) {
            char *p = malloc(65536);
            if (!p) {
                fputs("out of memory\n", stderr);
                return 3;
            }
            memset(p, 1, 65536);
        }
    } else {
        char *p = malloc(total);
        if (!p) {
            fputs("out of memory\n", stderr);
            return 3;
        }
        memset(p, 1, 4096);
    }
    puts("[1]");
    return 0;
}
