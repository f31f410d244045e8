/* Hostile: closes its standard output at once, then reads all of its input and exits 0. */
#include <stdio.h>

int main(void)
{
    fclose(stdout);
    while (getchar() != EOF) {
    }
    return 0;
}
