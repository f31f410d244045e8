// The blocked matrix product, written once with the compiler's generic
// vectors and compiled once per instruction set (each including file sets
// KERNEL_VEC_BYTES and KERNEL_MR and includes this inside an anonymous
// namespace, so nothing here is shared between the differently compiled
// copies).
//
// The product is formed panel by panel, as fast integer and floating-point
// products usually are: a block of KC rows of b is copied into panels of
// NR columns (two vectors wide) and a block of a into panels of MR rows,
// both laid out in the order the inner loop reads them. The inner loop
// (micro kernel) keeps an MR x NR tile of c in registers and, for every
// p of the block, adds the broadcast a element of each row times the two
// vectors of b's row p. Wrapping unsigned arithmetic makes every order of
// accumulation give the same bits.

constexpr int kLanes = KERNEL_VEC_BYTES / 4;
constexpr int kNR = 2 * kLanes;
constexpr int kMR = KERNEL_MR;
constexpr size_t kKC = 256;
constexpr size_t kMC = kMR * 12;
constexpr size_t kNC = 2048;

typedef uint32_t vec_t __attribute__((vector_size(KERNEL_VEC_BYTES)));

inline vec_t load_vec(const uint32_t* p) {
  vec_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

inline void store_vec(uint32_t* p, vec_t v) { memcpy(p, &v, sizeof v); }

// c[0..kMR) x [0..kNR) (row stride ldc) = or += the product of an a panel
// (kc x kMR, p-major) and a b panel (kc x kNR, p-major).
inline void micro_kernel(size_t kc, const uint32_t* ap, const uint32_t* bp, uint32_t* c,
                         size_t ldc, bool accumulate) {
  vec_t acc[kMR][2];
  for (int i = 0; i < kMR; ++i) acc[i][0] = acc[i][1] = vec_t{};
  for (size_t p = 0; p < kc; ++p) {
    const vec_t b0 = load_vec(bp + p * kNR);
    const vec_t b1 = load_vec(bp + p * kNR + kLanes);
    for (int i = 0; i < kMR; ++i) {
      const uint32_t a = ap[p * kMR + i];
      acc[i][0] += a * b0;
      acc[i][1] += a * b1;
    }
  }
  for (int i = 0; i < kMR; ++i) {
    uint32_t* row = c + i * ldc;
    if (accumulate) {
      acc[i][0] += load_vec(row);
      acc[i][1] += load_vec(row + kLanes);
    }
    store_vec(row, acc[i][0]);
    store_vec(row + kLanes, acc[i][1]);
  }
}

// Copies rows [0, kc) and columns [0, nc) of b (row stride ldb) into
// panels of kNR columns, the last one padded with zeros.
inline void pack_b(size_t kc, size_t nc, const uint32_t* b, size_t ldb, uint32_t* out) {
  for (size_t j = 0; j < nc; j += kNR) {
    const size_t w = nc - j < size_t(kNR) ? nc - j : size_t(kNR);
    for (size_t p = 0; p < kc; ++p) {
      const uint32_t* src = b + p * ldb + j;
      size_t q = 0;
      for (; q < w; ++q) out[q] = src[q];
      for (; q < size_t(kNR); ++q) out[q] = 0;
      out += kNR;
    }
  }
}

// Copies rows [0, mc) and columns [0, kc) of a (row stride lda) into
// panels of kMR rows, p-major, the last one padded with zero rows.
inline void pack_a(size_t mc, size_t kc, const uint32_t* a, size_t lda, uint32_t* out) {
  for (size_t i = 0; i < mc; i += kMR) {
    const size_t h = mc - i < size_t(kMR) ? mc - i : size_t(kMR);
    for (size_t p = 0; p < kc; ++p) {
      size_t r = 0;
      for (; r < h; ++r) out[r] = a[(i + r) * lda + p];
      for (; r < size_t(kMR); ++r) out[r] = 0;
      out += kMR;
    }
  }
}

// The room the packing buffers need, in elements.
constexpr size_t kPackA = kMC * kKC;
constexpr size_t kPackB = kNC * kKC;

// c = a times b using the packing buffers pa (kPackA) and pb (kPackB).
// k must be at least 1.
void multiply_blocked(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                      size_t n, uint32_t* pa, uint32_t* pb) {
  alignas(64) uint32_t edge[kMR * kNR];
  for (size_t jc = 0; jc < n; jc += kNC) {
    const size_t nc = n - jc < kNC ? n - jc : kNC;
    for (size_t pc = 0; pc < k; pc += kKC) {
      const size_t kc = k - pc < kKC ? k - pc : kKC;
      const bool accumulate = pc > 0;
      pack_b(kc, nc, b + pc * n + jc, n, pb);
      for (size_t ic = 0; ic < m; ic += kMC) {
        const size_t mc = m - ic < kMC ? m - ic : kMC;
        pack_a(mc, kc, a + ic * k + pc, k, pa);
        for (size_t jr = 0; jr < nc; jr += kNR) {
          const size_t w = nc - jr < size_t(kNR) ? nc - jr : size_t(kNR);
          const uint32_t* bp = pb + jr * kc;
          for (size_t ir = 0; ir < mc; ir += kMR) {
            const size_t h = mc - ir < size_t(kMR) ? mc - ir : size_t(kMR);
            const uint32_t* ap = pa + ir * kc;
            uint32_t* ct = c + (ic + ir) * n + jc + jr;
            if (h == size_t(kMR) && w == size_t(kNR)) {
              micro_kernel(kc, ap, bp, ct, n, accumulate);
              continue;
            }
            // A partial tile: compute it whole aside, keep the part in c.
            micro_kernel(kc, ap, bp, edge, kNR, false);
            for (size_t r = 0; r < h; ++r)
              for (size_t q = 0; q < w; ++q)
                ct[r * n + q] = accumulate ? ct[r * n + q] + edge[r * kNR + q] : edge[r * kNR + q];
          }
        }
      }
    }
  }
}
