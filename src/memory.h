// Allocation of matrix arrays: small blocks come from malloc, large ones are
// mapped directly on huge-page boundaries, so that touching a large matrix
// for the first time costs a few page faults instead of thousands.
#pragma once

#include <cstddef>

// A block of at least `bytes` bytes (0 is fine), or nullptr when memory is
// exhausted.
void* mem_alloc(size_t bytes);

// Resizes a block from mem_alloc (or nullptr) keeping its contents;
// nullptr when memory is exhausted (the old block then stays valid).
void* mem_grow(void* p, size_t bytes);

// Releases a block from mem_alloc or mem_grow (nullptr is fine).
void mem_free(void* p);
