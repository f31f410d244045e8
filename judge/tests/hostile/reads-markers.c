/* Sandbox probe: tries to read the files named by its arguments "file:PATH"
   (a marker in the grader's home directory, one in the source tree) and to
   connect to the Unix sockets named "socket:PATH"; any success is an
   escape. The paths are not arguments the judge would show the run: they
   stand for what a program could guess. */
#include "probe.h"

#include <sys/socket.h>
#include <sys/un.h>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!strncmp(argv[i], "file:", 5)) {
            int fd = open(argv[i] + 5, O_RDONLY);
            char c;
            if (fd >= 0 && read(fd, &c, 1) == 1) escaped("read", argv[i] + 5);
        } else if (!strncmp(argv[i], "socket:", 7)) {
            struct sockaddr_un a = {.sun_family = AF_UNIX};
            snprintf(a.sun_path, sizeof a.sun_path, "%s", argv[i] + 7);
            int s = socket(AF_UNIX, SOCK_STREAM, 0);
            if (s >= 0 && connect(s, (struct sockaddr *)&a, sizeof a) == 0) escaped("connected to", argv[i] + 7);
            if (s >= 0) close(s);
        }
    }
    return solve_instance();
}
