// The system calls that no run and no build may make: the kernel's key
// store, tracing and reading other processes, loading code into the
// kernel, mounting, entering or making namespaces of users, turning off
// address randomisation, io_uring (whose requests no filter sees), every
// socket family but AF_UNIX, and the like. A seccomp filter of the judge's own
// (a small BPF program, no library) makes each of them fail with EPERM, so
// that a runtime that merely tries one goes on; clone3, whose flags a
// filter cannot see, fails with ENOSYS, so that the C library falls back
// to clone. Of the key store, only joining a new anonymous session keyring
// is allowed (what the runner does for each run, under the filter it
// installed on itself once: runner.cpp). A call of another architecture (32-bit calls on x86_64)
// ends the process. Built for x86_64 and aarch64; elsewhere there is no filter.
#pragma once

#include <linux/filter.h>

#include <vector>

// The filter's program (empty where the architecture has none).
std::vector<sock_filter> syscall_filter_program();

// Installs `program` (the filter's, made beforehand: the call allocates
// nothing, for use between fork and exec) on the calling thread and what it starts, with
// no_new_privs. False (with errno) where the kernel refuses it or there is
// none here.
bool syscall_filter_install(const std::vector<sock_filter>& program);

// Whether the filter can be installed here: tried in a child process.
bool syscall_filter_works();
