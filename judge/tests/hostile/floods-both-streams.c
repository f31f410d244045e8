/* Hostile: writes 15 MB on standard output and 15 MB on standard error, in
   turns of 64 KB, whatever the input, then exits 0. Ignores write errors
   (a closed pipe still ends it with SIGPIPE). */
#define _POSIX_C_SOURCE 200809L
#include <string.h>
#include <unistd.h>

int main(void)
{
    static char chunk[65536];
    memset(chunk, '7', sizeof chunk);
    for (int i = 0; i < 240; ++i) {
        if (write(1, chunk, sizeof chunk) < 0 || write(2, chunk, sizeof chunk) < 0) {
            /* the judge stopped reading: go on as the program would */
        }
    }
    return 0;
}
