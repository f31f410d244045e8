// Integer matrix arithmetic in wrapping 32-bit two's complement: the
// product kernel (chosen at run time by CPU features) and element-wise sums.
#pragma once

#include <cstddef>
#include <cstdint>

// c (m x n) = a (m x k) times b (k x n), all row-major and densely packed.
// c must not overlap a or b. With k = 0 every element of c is 0.
void mat_multiply(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k, size_t n);

// The plain triple loop, row by row and column by column, summing over k in
// ascending order: the definition that the fast kernel must match.
void mat_multiply_naive(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k,
                        size_t n);

// dst[i] = a[i] + b[i], or a[i] - b[i] when `subtract`; dst may be a or b.
void mat_add(int32_t* dst, const int32_t* a, const int32_t* b, size_t count, bool subtract);

// The name of the kernel that mat_multiply uses on this machine.
const char* mat_multiply_kernel_name();
