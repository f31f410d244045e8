#include "kernel.h"

void mat_multiply_naive(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k,
                        size_t n) {
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j < n; ++j) {
      uint32_t sum = 0;
      for (size_t p = 0; p < k; ++p)
        sum += static_cast<uint32_t>(a[i * k + p]) * static_cast<uint32_t>(b[p * n + j]);
      c[i * n + j] = static_cast<int32_t>(sum);
    }
}

void mat_multiply(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k, size_t n) {
  for (size_t i = 0; i < m; ++i) {
    uint32_t* row = reinterpret_cast<uint32_t*>(c + i * n);
    for (size_t j = 0; j < n; ++j) row[j] = 0;
    for (size_t p = 0; p < k; ++p) {
      uint32_t x = static_cast<uint32_t>(a[i * k + p]);
      const int32_t* brow = b + p * n;
      for (size_t j = 0; j < n; ++j) row[j] += x * static_cast<uint32_t>(brow[j]);
    }
  }
}

void mat_add(int32_t* dst, const int32_t* a, const int32_t* b, size_t count, bool subtract) {
  if (subtract)
    for (size_t i = 0; i < count; ++i)
      dst[i] = static_cast<int32_t>(static_cast<uint32_t>(a[i]) - static_cast<uint32_t>(b[i]));
  else
    for (size_t i = 0; i < count; ++i)
      dst[i] = static_cast<int32_t>(static_cast<uint32_t>(a[i]) + static_cast<uint32_t>(b[i]));
}

const char* mat_multiply_kernel_name() { return "portable"; }
