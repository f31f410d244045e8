// The product kernel against the plain triple loop, for shapes and values
// taken from the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t m = 1 + data[0] % 80, k = 1 + data[1] % 300, n = 1 + data[2] % 80;
  data += 3;
  size -= 3;
  // Elements repeat the input bytes, four at a time, as signed 32-bit values.
  auto fill = [&](std::vector<int32_t>& v, size_t salt) {
    for (size_t i = 0; i < v.size(); ++i) {
      uint32_t x = 0;
      for (size_t b = 0; b < 4; ++b)
        x = x << 8 | (size ? data[(i * 4 + b + salt) % size] : 0);
      v[i] = static_cast<int32_t>(x);
    }
  };
  std::vector<int32_t> a(m * k), b(k * n), want(m * n), got(m * n);
  fill(a, 0);
  fill(b, 1);
  mat_multiply_naive(a.data(), b.data(), want.data(), m, k, n);
  mat_multiply(a.data(), b.data(), got.data(), m, k, n);
  if (want != got) abort();
  std::vector<int32_t> sum(m * k), diff(m * k);
  mat_add(sum.data(), a.data(), a.data(), m * k, false);
  mat_add(diff.data(), sum.data(), a.data(), m * k, true);
  if (diff != a) abort();
  return 0;
}
