#include "kernel.h"

#include <cstring>

#include "kernel_variants.h"
#include "memory.h"

namespace {
// The portable copy: 16-byte vectors, which the compiler maps to SSE on
// x86-64 and to NEON on arm64.
#define KERNEL_VEC_BYTES 16
#define KERNEL_MR 6
#include "kernel_impl.h"
#undef KERNEL_VEC_BYTES
#undef KERNEL_MR
}  // namespace

const kernel_variant_t kernel_portable = {"portable", kPackA, kPackB, multiply_blocked};

namespace {

const kernel_variant_t* g_kernel = nullptr;

// The fastest copy that this processor runs, chosen once.
const kernel_variant_t& kernel() {
  if (g_kernel) return *g_kernel;
  g_kernel = &kernel_portable;
#if defined(GENREF_X86_KERNELS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f"))
    g_kernel = &kernel_avx512;
  else if (__builtin_cpu_supports("avx2"))
    g_kernel = &kernel_avx2;
#endif
  return *g_kernel;
}

// Below this many multiply-adds the plain row-times-matrix loop is cheaper
// than packing.
constexpr size_t kSmallProduct = 4096;

size_t min_size(size_t a, size_t b) { return a < b ? a : b; }

// The packing buffers, sized to the largest product so far and kept for
// the next one, as products come in chains. Null if memory is short (the
// plain loop then serves).
uint32_t* g_pack = nullptr;
size_t g_pack_size = 0;

uint32_t* pack_buffer(size_t elements) {
  if (elements <= g_pack_size) return g_pack;
  void* p = mem_grow(g_pack, g_pack_size * sizeof(uint32_t), elements * sizeof(uint32_t));
  if (!p) return nullptr;
  g_pack = static_cast<uint32_t*>(p);
  g_pack_size = elements;
  return g_pack;
}

// Row i of c accumulates a[i][p] times row p of b, for p ascending.
void multiply_rows(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                   size_t n) {
  for (size_t i = 0; i < m; ++i) {
    uint32_t* row = c + i * n;
    for (size_t j = 0; j < n; ++j) row[j] = 0;
    for (size_t p = 0; p < k; ++p) {
      const uint32_t x = a[i * k + p];
      const uint32_t* brow = b + p * n;
      for (size_t j = 0; j < n; ++j) row[j] += x * brow[j];
    }
  }
}

}  // namespace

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
  if (m == 0 || n == 0) return;
  const auto* ua = reinterpret_cast<const uint32_t*>(a);
  const auto* ub = reinterpret_cast<const uint32_t*>(b);
  auto* uc = reinterpret_cast<uint32_t*>(c);
  if (k == 0) {
    memset(c, 0, m * n * sizeof *c);
    return;
  }
  if (m * k * n >= kSmallProduct && m * k * n / k / n == m) {
    const kernel_variant_t& kv = kernel();
    const size_t kc = min_size(k, 256);
    const size_t pack_a = min_size(kv.pack_a, kc * (m + 16));
    const size_t pack_b = min_size(kv.pack_b, kc * (n + 32));
    if (uint32_t* buf = pack_buffer(pack_a + pack_b)) {
      kv.multiply(ua, ub, uc, m, k, n, buf, buf + pack_a);
      return;
    }
  }
  multiply_rows(ua, ub, uc, m, k, n);
}

void mat_add(int32_t* dst, const int32_t* a, const int32_t* b, size_t count, bool subtract) {
  auto* d = reinterpret_cast<uint32_t*>(dst);
  const auto* x = reinterpret_cast<const uint32_t*>(a);
  const auto* y = reinterpret_cast<const uint32_t*>(b);
  if (subtract)
    for (size_t i = 0; i < count; ++i) d[i] = x[i] - y[i];
  else
    for (size_t i = 0; i < count; ++i) d[i] = x[i] + y[i];
}

const char* mat_multiply_kernel_name() { return kernel().name; }
