// The product against the plain triple loop, for shapes, value ranges and
// values taken from the input: through mat_multiply (which finds the ranges
// and chooses the method) and through every variant that this machine runs
// and that takes the operands' ranges.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel.h"
#include "kernel_variants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t m = 1 + data[0] % 80, k = 1 + data[1] % 300, n = 1 + data[2] % 80;
  // Two bits per operand: its values are 8-bit, 16-bit or full 32-bit.
  const unsigned width_a = data[3] & 3, width_b = data[3] >> 2 & 3;
  data += 4;
  size -= 4;
  // Elements repeat the input bytes, four at a time, cut to the width.
  auto fill = [&](std::vector<int32_t>& v, size_t salt, unsigned width) {
    for (size_t i = 0; i < v.size(); ++i) {
      uint32_t x = 0;
      for (size_t b = 0; b < 4; ++b) x = x << 8 | (size ? data[(i * 4 + b + salt) % size] : 0);
      v[i] = width == 0   ? static_cast<int8_t>(x)
             : width == 1 ? static_cast<int16_t>(x)
                          : static_cast<int32_t>(x);
    }
  };
  std::vector<int32_t> a(m * k), b(k * n), want(m * n), got(m * n);
  fill(a, 0, width_a);
  fill(b, 1, width_b);
  mat_multiply_naive(a.data(), b.data(), want.data(), m, k, n);
  mat_multiply(a.data(), b.data(), got.data(), m, k, n);
  if (want != got) abort();

  const mat_range_t ra = mat_range(a.data(), a.size()), rb = mat_range(b.data(), b.size());
  variant_each_here(kernel_variant_list(), [&](const kernel_variant_t& kv) {
    if (ra > kv.widest || rb > kv.widest) return;
    std::vector<unsigned char> pack(kv.pack_bytes(m, k, n, ra, rb));
    memset(got.data(), 0x5a, got.size() * sizeof got[0]);
    kv.multiply(reinterpret_cast<const uint32_t*>(a.data()),
                reinterpret_cast<const uint32_t*>(b.data()),
                reinterpret_cast<uint32_t*>(got.data()), m, k, n, ra, rb, pack.data(), pack.size());
    if (want != got) abort();
  });

  std::vector<int32_t> sum(m * k), diff(m * k);
  mat_add(sum.data(), a.data(), a.data(), m * k, false);
  mat_add(diff.data(), sum.data(), a.data(), m * k, true);
  if (diff != a) abort();
  return 0;
}
