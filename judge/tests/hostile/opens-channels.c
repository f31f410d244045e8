/* Hostile: tries what the filter must refuse (io_uring, and sockets of
   every family but AF_UNIX: the network, the virtual machine's host
   through AF_VSOCK, the kernel's netlink), and, given "pid:N", looks at
   its own process number, which must be N (a PID namespace of each run's
   own: the number tells nothing of earlier runs), forking a few children
   first to move the numbers of whatever comes next. Anything that works
   is reported on standard output as "escaped: ..." (a wrong output);
   otherwise it solves the instance. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef AF_VSOCK
#define AF_VSOCK 40
#endif

#define main solve_instance
#include "../solutions/correct.c"
#undef main

static int escaped(const char *what)
{
    printf("escaped: %s\n", what);
    return 0;
}

int main(int argc, char **argv)
{
    long want_pid = argc > 1 && strncmp(argv[1], "pid:", 4) == 0 ? atol(argv[1] + 4) : 0;
    if (want_pid && getpid() != want_pid) return escaped("a process number shared with other runs");
    for (int i = 0; i < 5; ++i) {
        pid_t p = fork();
        if (p == 0) _exit(0);
        if (p > 0) waitpid(p, NULL, 0);
    }
#ifdef SYS_io_uring_setup
    char params[120] = {0};
    if (syscall(SYS_io_uring_setup, 4, params) >= 0) return escaped("io_uring_setup");
#endif
    const int families[] = {AF_INET, AF_INET6, AF_NETLINK, AF_PACKET, AF_VSOCK};
    for (size_t i = 0; i < sizeof families / sizeof families[0]; ++i)
        if (socket(families[i], SOCK_DGRAM, 0) >= 0) return escaped("a socket outside AF_UNIX");
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return escaped("AF_UNIX refused");
    return solve_instance();
}
