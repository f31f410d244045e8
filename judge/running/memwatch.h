// Watching the memory that a run asks for. The address-space limit alone
// makes a large request fail without a trace; so each run's process tree
// gets a seccomp filter that hands every large request for address space
// (an mmap or mremap of at least memwatch_threshold bytes) to the runner,
// which refuses it when it would take the process over the limit and
// records that it did. Smaller requests go straight to the kernel, where
// the address-space limit still applies.
#pragma once

#include <cstdint>

// Requests below this size are not watched.
constexpr uint64_t memwatch_threshold = uint64_t{1} << 20;

// In the run's process, before it starts the program: installs the filter
// and returns the descriptor on which its requests arrive, or -1 when the
// kernel offers no such filter (the run then goes on unwatched).
int memwatch_install();

// In the runner: takes one request from `listener` and answers it. A
// request that would bring the process's address space above `limit`
// bytes is refused (ENOMEM); then `refused` is set to its size and the
// result is true. Every other request proceeds.
bool memwatch_answer(int listener, uint64_t limit, uint64_t& refused);
