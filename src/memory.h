// Allocation of matrix arrays and buffers: small blocks come from malloc
// as they are; large ones are mappings of their own, placed on huge-page
// boundaries where the address space allows it, so that touching a large
// matrix for the first time costs a few page faults instead of thousands
// where huge pages prove cheap (pages.h: there they are faulted in ahead,
// when the block is made or grows).
//
// A block carries no size of its own: the caller states the size it asked
// for when it grows or releases the block. Small blocks thus cost what a
// bare malloc costs, and under an address-space limit a large block takes
// no more than the pages its bytes need.
//
// The last large block released stays mapped for the next large block that
// fits it, whose pages are then already there; it is unmapped before any
// other mapping is made, so the memory in use never exceeds what it would
// be without it. A block's bytes are therefore not zero when it is made.
#pragma once

#include <cstddef>

// A block of at least `bytes` bytes (0 is fine), or nullptr when memory is
// exhausted.
void* mem_alloc(size_t bytes);

// Resizes a block of `old_bytes` (nullptr with 0) to `bytes`, keeping the
// first min(old_bytes, bytes) bytes; nullptr when memory is exhausted (the
// old block then stays valid and unchanged).
void* mem_grow(void* p, size_t old_bytes, size_t bytes);

// Releases a block of `bytes` (nullptr is fine).
void mem_free(void* p, size_t bytes);

// Unmaps the large block kept for reuse, if any (tests that need fresh
// mappings start with this).
void mem_drop_spare();
