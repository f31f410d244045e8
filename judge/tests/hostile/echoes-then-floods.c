/* Hostile: reads its input, writes it back on standard output (so that no
   two runs of other inputs are alike), then 15 MB of lines on standard
   output and 15 MB on standard error, and exits 0. */
#include <stdio.h>
#include <string.h>

int main(void)
{
    char line[4096];
    size_t n;
    while ((n = fread(line, 1, sizeof line, stdin)) > 0) fwrite(line, 1, n, stdout);
    memset(line, '7', sizeof line - 1);
    line[sizeof line - 1] = '\n';
    for (int i = 0; i < 15 * 256; ++i) {
        fwrite(line, 1, sizeof line, stdout);
        fwrite(line, 1, sizeof line, stderr);
    }
    return 0;
}
