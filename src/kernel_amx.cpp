// The product on AMX tiles (this file is built with the AMX and AVX-512
// options and only called when the CPU has them and the kernel has granted
// the tile state).
//
// Operands of any range are split into 8-bit limbs, x = x0 + 2^8 x1 +
// 2^16 x2 + 2^24 x3, the top limb signed and the others unsigned: one limb
// for an 8-bit range, two for 16-bit, four for 32-bit. Then a times b is
// the sum of 2^(8(i + j)) a_i b_j, and modulo 2^32 only the limb pairs with
// i + j <= 3 count (10 for two full operands, 4 for an 8-bit one times a
// full one): schoolbook long multiplication, cut off at 2^32. Each pair is
// one tile dot product (tdpbssd, tdpbsud, tdpbusd or tdpbuud, by the limbs'
// signs), which adds with wrap-around; the pairs of one weight i + j share
// the accumulator tiles, which are then shifted into place in c.
#include <immintrin.h>

#include <cstring>

#include "cpu.h"
#include "kernel_blocking.h"

namespace {

constexpr size_t kTileRows = 16;
constexpr size_t kTileRowBytes = 64;      // a: 64 k values of a row; b: 16 columns x 4 k values
constexpr size_t kChunk = kTileRowBytes;  // the k depth of one tile step
constexpr size_t kTileBytes = kTileRows * kTileRowBytes;
// Tiles: 0-3 accumulate the 2 x 2 tiles of c, 4-5 hold a, 6-7 hold b.
constexpr kernel_blocks_t kAmxBlocks = {32, 32, 512, 128, 1024, 64};
static_assert(kAmxBlocks.mr == 2 * kTileRows && kAmxBlocks.nr == 2 * kTileRows,
              "the micro kernel holds 2 x 2 tiles of c: two of a rows, two of 16 b columns");
static_assert(kAmxBlocks.k_step == kChunk, "one step of the micro kernel is one tile row of k");

struct tile_config_t {
  uint8_t palette;
  uint8_t start_row;
  uint8_t reserved[14];
  uint16_t colsb[16];
  uint8_t rows[16];
};
static_assert(sizeof(tile_config_t) == 64, "the layout ldtilecfg reads");

size_t limbs(mat_range_t r) { return static_cast<size_t>(r) / 8; }
size_t chunks(size_t kc) { return (kc + kChunk - 1) / kChunk; }

// The tile loads read memory that the compiler cannot see them read.
inline void memory_barrier() { __asm__ volatile("" ::: "memory"); }

// Tile c += tile a times tile b, with the dot product for the signs of a's
// and b's bytes.
template <bool SignedA, bool SignedB, int C, int A, int B>
inline void tile_dp() {
  if (SignedA && SignedB)
    __asm__ volatile("tdpbssd %%tmm%c0, %%tmm%c1, %%tmm%c2" ::"i"(B), "i"(A), "i"(C));
  else if (SignedA)
    __asm__ volatile("tdpbsud %%tmm%c0, %%tmm%c1, %%tmm%c2" ::"i"(B), "i"(A), "i"(C));
  else if (SignedB)
    __asm__ volatile("tdpbusd %%tmm%c0, %%tmm%c1, %%tmm%c2" ::"i"(B), "i"(A), "i"(C));
  else
    __asm__ volatile("tdpbuud %%tmm%c0, %%tmm%c1, %%tmm%c2" ::"i"(B), "i"(A), "i"(C));
}

// A panel is, per limb and per chunk of k, two tiles: for a, rows 0-15 and
// 16-31, each row 64 bytes of k; for b, columns 0-15 and 16-31, each tile
// row one group of 4 k values for 16 columns (4 bytes per column).
struct amx_panels_t {
  static constexpr kernel_blocks_t kBlocks = kAmxBlocks;

  static size_t a_panel_bytes(size_t kc, mat_range_t r) {
    return limbs(r) * chunks(kc) * 2 * kTileBytes;
  }
  static size_t b_panel_bytes(size_t kc, mat_range_t r) {
    return limbs(r) * chunks(kc) * 2 * kTileBytes;
  }

  static void pack_a(size_t h, size_t kc, const uint32_t* a, size_t lda, mat_range_t r,
                     unsigned char* out) {
    const size_t c_end = chunks(kc);
    for (size_t l = 0; l < limbs(r); ++l) {
      const unsigned shift = static_cast<unsigned>(8 * l);
      for (size_t q = 0; q < c_end; ++q) {
        const size_t k0 = q * kChunk, count = kc - k0 < kChunk ? kc - k0 : kChunk;
        unsigned char* o = out + (l * c_end + q) * 2 * kTileBytes;
        for (size_t row = 0; row < kBlocks.mr; ++row, o += kTileRowBytes) {
          const uint32_t* src = a + row * lda + k0;
          if (row < h && count == kChunk) {  // 16 values at a time, shifted and narrowed
            const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
            for (size_t t = 0; t < kChunk; t += 16) {
              const __m512i x = _mm512_loadu_si512(src + t);
              _mm_storeu_si128(reinterpret_cast<__m128i*>(o + t),
                               _mm512_cvtepi32_epi8(_mm512_srl_epi32(x, by)));
            }
            continue;
          }
          size_t t = 0;
          if (row < h)
            for (; t < count; ++t) o[t] = static_cast<uint8_t>(src[t] >> shift);
          for (; t < kTileRowBytes; ++t) o[t] = 0;
        }
      }
    }
  }

  static void pack_b(size_t w, size_t kc, const uint32_t* b, size_t ldb, mat_range_t r,
                     unsigned char* out) {
    const size_t c_end = chunks(kc);
    auto* o = reinterpret_cast<uint32_t*>(out);
    for (size_t l = 0; l < limbs(r); ++l) {
      const unsigned shift = static_cast<unsigned>(8 * l);
      for (size_t q = 0; q < c_end; ++q)
        for (size_t half = 0; half < 2; ++half)
          for (size_t g = 0; g < kTileRows; ++g, o += kTileRows) {
            // Word q of this tile row: limb l of column half * 16 + q at the
            // 4 k values of group g.
            const size_t k0 = q * kChunk + 4 * g, j0 = half * kTileRows;
            const size_t count = k0 >= kc ? 0 : kc - k0 < 4 ? kc - k0 : 4;
            const uint32_t* src = b + k0 * ldb + j0;
            if (count == 4 && j0 + kTileRows <= w) {
              for (size_t col = 0; col < kTileRows; ++col)
                o[col] = (src[col] >> shift & 0xff) | (src[ldb + col] >> shift & 0xff) << 8 |
                         (src[2 * ldb + col] >> shift & 0xff) << 16 |
                         (src[3 * ldb + col] >> shift & 0xff) << 24;
              continue;
            }
            for (size_t col = 0; col < kTileRows; ++col) {
              uint32_t word = 0;
              if (j0 + col < w)
                for (size_t t = 0; t < count; ++t)
                  word |= (src[t * ldb + col] >> shift & 0xff) << (8 * t);
              o[col] = word;
            }
          }
    }
  }

  // Adds limb panels a_i times b_j into the accumulator tiles, chunk by
  // chunk, with the dot product for the limbs' signs; each load comes just
  // before its first use, so that it overlaps the products before it.
  template <bool SignedA, bool SignedB>
  static void dot_limbs(const unsigned char* a, const unsigned char* b, size_t c_end) {
    for (size_t q = 0; q < c_end; ++q, a += 2 * kTileBytes, b += 2 * kTileBytes) {
      _tile_loadd(4, a, kTileRowBytes);
      _tile_loadd(6, b, kTileRowBytes);
      tile_dp<SignedA, SignedB, 0, 4, 6>();
      _tile_loadd(7, b + kTileBytes, kTileRowBytes);
      tile_dp<SignedA, SignedB, 1, 4, 7>();
      _tile_loadd(5, a + kTileBytes, kTileRowBytes);
      tile_dp<SignedA, SignedB, 2, 5, 6>();
      tile_dp<SignedA, SignedB, 3, 5, 7>();
    }
  }

  // Adds every limb pair (i, j) of weight i + j = s into the accumulator tiles.
  static void dot_weight(size_t s, const unsigned char* ap, const unsigned char* bp, size_t la,
                         size_t lb, size_t c_end) {
    const size_t limb_bytes = c_end * 2 * kTileBytes;
    for (size_t i = 0; i <= s && i < la; ++i) {
      const size_t j = s - i;
      if (j >= lb) continue;
      const unsigned char* x = ap + i * limb_bytes;
      const unsigned char* y = bp + j * limb_bytes;
      const bool sa = i == la - 1, sb = j == lb - 1;
      if (sa && sb)
        dot_limbs<true, true>(x, y, c_end);
      else if (sa)
        dot_limbs<true, false>(x, y, c_end);
      else if (sb)
        dot_limbs<false, true>(x, y, c_end);
      else
        dot_limbs<false, false>(x, y, c_end);
    }
  }

  // Each weight is formed in the tiles and stored aside (tile stores to
  // rows far apart are slow); then c gets their sum, each shifted into
  // place.
  static void micro(size_t kc, const unsigned char* ap, const unsigned char* bp, mat_range_t ra,
                    mat_range_t rb, uint32_t* c, size_t ldc, bool accumulate) {
    constexpr size_t kN = kBlocks.nr, kTile = kBlocks.mr * kN;
    const size_t la = limbs(ra), lb = limbs(rb), c_end = chunks(kc);
    const size_t weights = la + lb - 1 < 4 ? la + lb - 1 : 4;
    alignas(64) uint32_t sum[4 * kTile];
    memory_barrier();
    for (size_t s = 0; s < weights; ++s) {
      _tile_zero(0);
      _tile_zero(1);
      _tile_zero(2);
      _tile_zero(3);
      dot_weight(s, ap, bp, la, lb, c_end);
      uint32_t* t = sum + s * kTile;
      _tile_stored(0, t, kN * sizeof(uint32_t));
      _tile_stored(1, t + kTileRows, kN * sizeof(uint32_t));
      _tile_stored(2, t + kTileRows * kN, kN * sizeof(uint32_t));
      _tile_stored(3, t + kTileRows * kN + kTileRows, kN * sizeof(uint32_t));
    }
    if (weights == 1) {
      for (size_t r = 0; r < kBlocks.mr; ++r) {
        uint32_t* row = c + r * ldc;
        const uint32_t* t = sum + r * kN;
        for (size_t q = 0; q < kN; ++q) row[q] = (accumulate ? row[q] : 0) + t[q];
      }
      return;
    }
    for (size_t s = weights; s < 4; ++s) memset(sum + s * kTile, 0, kTile * sizeof(uint32_t));
    for (size_t r = 0; r < kBlocks.mr; ++r) {
      uint32_t* row = c + r * ldc;
      const uint32_t* t = sum + r * kN;
      for (size_t q = 0; q < kN; ++q)
        row[q] = (accumulate ? row[q] : 0) + t[q] + (t[kTile + q] << 8) + (t[2 * kTile + q] << 16) +
                 (t[3 * kTile + q] << 24);
    }
  }
};

void multiply(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k, size_t n,
              mat_range_t ra, mat_range_t rb, void* pack, size_t bytes) {
  tile_config_t config = {};
  config.palette = 1;
  for (int t = 0; t < 8; ++t) {
    config.rows[t] = kTileRows;
    config.colsb[t] = kTileRowBytes;
  }
  memory_barrier();
  _tile_loadconfig(&config);
  blocked_product_t<amx_panels_t>::multiply(a, b, c, m, k, n, ra, rb, pack, bytes);
  _tile_release();
}

bool runs_here() { return cpu_features().amx && cpu_amx_granted(); }

// Tiles pad the rows of a to 32 and the depth to 64: the variant is worth
// it from a tile pair's rows and a tile row's depth on, and from 50 x 50 x
// 50 (measured against the dot-product and 32-bit variants).
constexpr kernel_variant_t amx_variant() {
  kernel_variant_t v = blocked_variant<amx_panels_t>("amx", runs_here, mat_range_t::int32);
  v.ranged = true;  // it splits the operands into as many limbs as their ranges need
  v.min_rows = kAmxBlocks.mr;
  v.min_depth = kAmxBlocks.k_step;
  v.min_macs = 50 * 50 * 50;
  v.multiply = &multiply;
  return v;
}

}  // namespace

extern const kernel_variant_t kernel_amx = amx_variant();
