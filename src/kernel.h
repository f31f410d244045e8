// Integer matrix arithmetic in wrapping 32-bit two's complement: the
// product (its method chosen at run time from the processor's features and
// the operands' value ranges) and element-wise sums.
#pragma once

#include <cstddef>
#include <cstdint>

// The narrowest signed width that holds every value of an operand.
enum class mat_range_t : uint8_t { int8 = 8, int16 = 16, int32 = 32 };

// The range of values[0, count), in one pass.
mat_range_t mat_range(const int32_t* values, size_t count);

// c (m x n) = a (m x k) times b (k x n), all row-major and densely packed.
// c must not overlap a or b. With k = 0 every element of c is 0. Finds
// the operands' ranges itself when the choice of method depends on them.
void mat_multiply(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k, size_t n);

// Whether mat_multiply finds the operands' ranges for a product of this
// size (a method that depends on them would serve it here), so that a
// caller that knows them may hand them to mat_multiply_ranged instead.
bool mat_multiply_uses_ranges(size_t m, size_t k, size_t n);

// The same with the ranges already known; each must hold every value of
// its operand (a wider one is always correct, only slower).
void mat_multiply_ranged(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k,
                         size_t n, mat_range_t range_a, mat_range_t range_b);

// The plain triple loop, row by row and column by column, summing over k in
// ascending order: the definition that the fast kernels must match.
void mat_multiply_naive(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k,
                        size_t n);

// Releases the packing room that products keep for the next one.
void mat_multiply_release();

// dst[i] = a[i] + b[i], or a[i] - b[i] when `subtract`; dst may be a or b.
void mat_add(int32_t* dst, const int32_t* a, const int32_t* b, size_t count, bool subtract);

// dst[i] += times * a[i]: a added `times` times (modulo 2^32, so that
// 2^32 - 1 times subtracts it once).
void mat_add_times(int32_t* dst, const int32_t* a, uint32_t times, size_t count);

// The name of the method that mat_multiply_ranged uses on this machine for
// this shape and these ranges ("rows" for the plain row loop).
const char* mat_multiply_method(size_t m, size_t k, size_t n, mat_range_t range_a,
                                mat_range_t range_b);
