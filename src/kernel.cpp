#include "kernel.h"

#include <cassert>
#include <cstring>

#include "kernel_variants.h"
#include "memory.h"

namespace {

// Below this many multiply-adds the plain row loop is cheaper than any
// variant's packing.
constexpr size_t kSmallProduct = 4096;

// m * k * n, or SIZE_MAX when that does not fit.
size_t work(size_t m, size_t k, size_t n) {
  if (m == 0 || k == 0 || n == 0) return 0;
  if (m > SIZE_MAX / k || m * k > SIZE_MAX / n) return SIZE_MAX;
  return m * k * n;
}

bool worth(const kernel_variant_t& v, size_t m, size_t k, size_t n) {
  return m >= v.min_rows && k >= v.min_depth && work(m, k, n) >= v.min_macs;
}

// Whether some variant that takes its operands by their ranges would serve
// a product of this size here: only then are the ranges worth finding.
bool ranges_matter(size_t m, size_t k, size_t n) {
  return variant_pick(kernel_variant_list(), cpu_family(), [&](const kernel_variant_t& v) {
           return v.ranged && worth(v, m, k, n);
         }) != nullptr;
}

// The packing room, sized to the largest product so far and kept for the
// next one, as products come in chains. Null if memory is short (the
// plain loop then serves).
void* g_pack = nullptr;
size_t g_pack_size = 0;

void* pack_buffer(size_t bytes) {
  if (bytes <= g_pack_size) return g_pack;
  void* p = mem_grow(g_pack, g_pack_size, bytes);
  if (!p) return nullptr;
  g_pack = p;
  g_pack_size = bytes;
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

mat_range_t mat_range(const int32_t* values, size_t count) {
  // x ^ (x >> 31) is x for x >= 0 and -x - 1 below 0; the OR of these is
  // below 2^7 exactly when every value fits in 8 bits, below 2^15 for 16.
  // Checked every 256 values, to stop early on a full range (a chain's
  // running product is one).
  constexpr size_t kChecked = 256;
  uint32_t bits = 0;
  for (size_t i = 0; i < count;) {
    const size_t end = count - i < kChecked ? count : i + kChecked;
    for (; i < end; ++i) {
      const auto x = static_cast<uint32_t>(values[i]);
      bits |= x ^ (0u - (x >> 31));
    }
    if (bits >= 0x8000) return mat_range_t::int32;
  }
  return bits < 0x80 ? mat_range_t::int8 : mat_range_t::int16;
}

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

bool mat_multiply_uses_ranges(size_t m, size_t k, size_t n) {
  return work(m, k, n) >= kSmallProduct && ranges_matter(m, k, n);
}

void mat_multiply(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k, size_t n) {
  mat_range_t ra = mat_range_t::int32, rb = mat_range_t::int32;
  if (mat_multiply_uses_ranges(m, k, n)) {
    ra = mat_range(a, m * k);
    rb = mat_range(b, k * n);
  }
  mat_multiply_ranged(a, b, c, m, k, n, ra, rb);
}

void mat_multiply_ranged(const int32_t* a, const int32_t* b, int32_t* c, size_t m, size_t k,
                         size_t n, mat_range_t range_a, mat_range_t range_b) {
  if (m == 0 || n == 0) return;
  if (k == 0) {
    memset(c, 0, m * n * sizeof *c);
    return;
  }
  assert(mat_range(a, m * k) <= range_a && mat_range(b, k * n) <= range_b);
  const auto* ua = reinterpret_cast<const uint32_t*>(a);
  const auto* ub = reinterpret_cast<const uint32_t*>(b);
  auto* uc = reinterpret_cast<uint32_t*>(c);
  if (const kernel_variant_t* kv = kernel_choose(m, k, n, range_a, range_b)) {
    const size_t bytes = kv->pack_bytes(m, k, n, range_a, range_b);
    if (void* pack = pack_buffer(bytes)) {
      kv->multiply(ua, ub, uc, m, k, n, range_a, range_b, pack, bytes);
      return;
    }
  }
  multiply_rows(ua, ub, uc, m, k, n);
}

void mat_multiply_release() {
  mem_free(g_pack, g_pack_size);
  g_pack = nullptr;
  g_pack_size = 0;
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

void mat_add_times(int32_t* dst, const int32_t* a, uint32_t times, size_t count) {
  auto* d = reinterpret_cast<uint32_t*>(dst);
  const auto* x = reinterpret_cast<const uint32_t*>(a);
  for (size_t i = 0; i < count; ++i) d[i] += times * x[i];
}

const char* mat_multiply_method(size_t m, size_t k, size_t n, mat_range_t range_a,
                                mat_range_t range_b) {
  const kernel_variant_t* kv = kernel_choose(m, k, n, range_a, range_b);
  return kv ? kv->name : "rows";
}

const kernel_variant_t* kernel_choose(size_t m, size_t k, size_t n, mat_range_t range_a,
                                      mat_range_t range_b) {
  if (work(m, k, n) < kSmallProduct) return nullptr;
  return variant_pick(kernel_variant_list(), cpu_family(), [&](const kernel_variant_t& v) {
    return range_a <= v.widest && range_b <= v.widest && worth(v, m, k, n);
  });
}
