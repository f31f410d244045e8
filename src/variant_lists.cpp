// The variant lists of the product kernels, the bulk number reader, the
// bulk number writer and the scanner of runs of names, in one place: each fastest first, each entry
// with the processor families it is meant for (the rule is in variant.h). A new variant is its own
// source file; here its extern declaration (below, under its architecture's #if) and one line in
// its family's list; and one line in the build list.
//
// The choices were measured on Intel processors (with AVX-512, VNNI and
// AMX). The AMD column repeats them until they are measured on an AMD
// machine; where a variant proves slower there than one after it, its
// entry drops kOnAmd (and may stand again further down, meant for AMD
// alone).
#include "input_bulk.h"
#include "kernel_variants.h"
#include "name_run.h"
#include "output_bulk.h"
#include "variant.h"

bool variant_runs_everywhere() { return true; }

extern const kernel_variant_t kernel_portable;
extern const in_bulk_variant_t in_bulk_portable;
extern const out_bulk_variant_t out_bulk_portable;
extern const name_run_variant_t name_run_portable;
#if defined(GENREF_X86)
extern const kernel_variant_t kernel_amx, kernel_avx512_vnni8, kernel_avx_vnni8,
    kernel_avx512_vnni16, kernel_avx_vnni16, kernel_avx512, kernel_avx2;
extern const in_bulk_variant_t in_bulk_avx512_vbmi, in_bulk_avx512, in_bulk_avx2, in_bulk_sse2;
extern const out_bulk_variant_t out_bulk_avx512_vbmi;
extern const name_run_variant_t name_run_avx512;
#endif
#if defined(GENREF_ARM64)
extern const kernel_variant_t kernel_neon_dot8;
extern const in_bulk_variant_t in_bulk_neon;
#endif

namespace {

// clang-format off

// A product goes to the first variant that takes its operands' ranges and
// is worth its set-up at this size (kernel.cpp); none: the plain row loop.
constexpr variant_entry_t<kernel_variant_t> kKernels[] = {
    //  variant               meant for
#if defined(GENREF_X86)
    {&kernel_amx,           kOnIntel | kOnAmd | kOnOther},  // tiles, any range in 8-bit limbs
    {&kernel_avx512_vnni8,  kOnIntel | kOnAmd | kOnOther},  // 8-bit dot products
    {&kernel_avx_vnni8,     kOnIntel | kOnAmd | kOnOther},  // 8-bit, 256-bit vectors
    {&kernel_avx512_vnni16, kOnIntel | kOnAmd | kOnOther},  // 16-bit dot products
    {&kernel_avx_vnni16,    kOnIntel | kOnAmd | kOnOther},  // 16-bit, 256-bit vectors
    {&kernel_avx512,        kOnIntel | kOnAmd | kOnOther},  // 32-bit, 512-bit vectors
    {&kernel_avx2,          kOnIntel | kOnAmd | kOnOther},  // 32-bit, 256-bit vectors
#endif
#if defined(GENREF_ARM64)
    {&kernel_neon_dot8,     kOnEveryFamily},  // 8-bit dot products
#endif
    {&kernel_portable,      kOnEveryFamily},  // 32-bit, 16-byte vectors
};

constexpr variant_entry_t<in_bulk_variant_t> kInBulk[] = {
#if defined(GENREF_X86)
    {&in_bulk_avx512_vbmi, kOnIntel | kOnAmd | kOnOther},  // converts eight numbers at a time
    {&in_bulk_avx512,      kOnIntel | kOnAmd | kOnOther},  // a window in one register
    {&in_bulk_avx2,        kOnIntel | kOnAmd | kOnOther},
    {&in_bulk_sse2,        kOnEveryFamily},
#endif
#if defined(GENREF_ARM64)
    {&in_bulk_neon,        kOnEveryFamily},
#endif
    {&in_bulk_portable,    kOnEveryFamily},
};

constexpr variant_entry_t<out_bulk_variant_t> kOutBulk[] = {
#if defined(GENREF_X86)
    {&out_bulk_avx512_vbmi, kOnIntel | kOnAmd | kOnOther},  // eight numbers at a time
#endif
    {&out_bulk_portable,    kOnEveryFamily},
};

constexpr variant_entry_t<name_run_variant_t> kNameRun[] = {
#if defined(GENREF_X86)
    {&name_run_avx512,   kOnIntel | kOnAmd | kOnOther},  // 32 pairs a window
#endif
    {&name_run_portable, kOnEveryFamily},
};

// clang-format on

// Each list ends with its plain variant, meant for every family, so that
// the bulk reader and writer always find one and the product always has
// its vector fallback.
template <class V, size_t N>
constexpr bool closed_by(const variant_entry_t<V> (&list)[N], const V* plain) {
  return list[N - 1].variant == plain && list[N - 1].meant_for == kOnEveryFamily;
}
static_assert(closed_by(kKernels, &kernel_portable), "the plain product closes its list");
static_assert(closed_by(kInBulk, &in_bulk_portable), "the plain reader closes its list");
static_assert(closed_by(kOutBulk, &out_bulk_portable), "the plain writer closes its list");
static_assert(closed_by(kNameRun, &name_run_portable), "the plain scanner closes its list");

template <class V, size_t N>
variant_list_t<V> list_of(const variant_entry_t<V> (&list)[N]) {
  return {list, N};
}

}  // namespace

variant_list_t<kernel_variant_t> kernel_variant_list() { return list_of(kKernels); }
variant_list_t<in_bulk_variant_t> in_bulk_variant_list() { return list_of(kInBulk); }
variant_list_t<out_bulk_variant_t> out_bulk_variant_list() { return list_of(kOutBulk); }
variant_list_t<name_run_variant_t> name_run_variant_list() { return list_of(kNameRun); }
