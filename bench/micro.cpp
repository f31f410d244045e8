// Micro-benchmarks of the hot paths, each beside the plain way of doing the
// same work: reading numbers (against "%d" with fscanf), formatting them
// (against "%d" with fprintf) and the product (against the i-j-k loop).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "input.h"
#include "kernel.h"
#include "kernel_variants.h"
#include "output.h"

namespace {

// 1 MB of numbers from -1000 to 1000 separated by blanks, as in a matrix.
const std::string& number_text() {
  static std::string text = [] {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> d(-1000, 1000);
    std::string s;
    while (s.size() < (1 << 20)) s += std::to_string(d(rng)) + ' ';
    return s;
  }();
  return text;
}

struct mem_source {
  const std::string* text;
  size_t pos;
};

long read_mem(void* ctx, unsigned char* buf, size_t cap) {
  auto* s = static_cast<mem_source*>(ctx);
  size_t n = std::min(cap, s->text->size() - s->pos);
  memcpy(buf, s->text->data() + s->pos, n);
  s->pos += n;
  return static_cast<long>(n);
}

void BM_ReadNumbers(benchmark::State& state) {
  const std::string& text = number_text();
  std::vector<unsigned char> buf(in_buffer_bytes(1 << 18));
  for (auto _ : state) {
    mem_source src{&text, 0};
    input_t in;
    in_open(in, read_mem, &src, buf.data(), 1 << 18);
    int32_t v, sum = 0;
    while (in_scan_int(in, v)) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadNumbers);

// As the definition reader reads: in bulk, one at a time where needed.
void BM_ReadNumbersBulk(benchmark::State& state) {
  const std::string& text = number_text();
  std::vector<unsigned char> buf(in_buffer_bytes(1 << 18));
  std::vector<int32_t> values(text.size() / 2 + 64);
  for (auto _ : state) {
    mem_source src{&text, 0};
    input_t in;
    in_open(in, read_mem, &src, buf.data(), 1 << 18);
    size_t n = 0;
    for (;;) {
      n += in_scan_ints(in, values.data() + n, values.size() - n);
      if (!in_scan_int(in, values[n])) break;
      ++n;
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadNumbersBulk);

void BM_ReadNumbersFscanf(benchmark::State& state) {
  std::string text = number_text();
  for (auto _ : state) {
    FILE* f = fmemopen(&text[0], text.size(), "r");
    int v, sum = 0;
    while (fscanf(f, "%d", &v) == 1) sum += v;
    fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadNumbersFscanf);

std::vector<int32_t> format_values() {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int32_t> d(-10000000, 10000000);
  std::vector<int32_t> v(1 << 18);
  for (auto& x : v) x = d(rng);
  return v;
}

bool discard(void*, const char*, size_t) { return true; }

void BM_FormatNumbers(benchmark::State& state) {
  auto values = format_values();
  std::vector<char> buf(1 << 18);
  size_t bytes = 0;
  for (auto _ : state) {
    output_t out;
    out_open(out, discard, nullptr, buf.data(), buf.size());
    size_t total = 0;
    for (int32_t v : values) {
      out_reserve(out, OUT_NUMBER_ROOM + 1);
      size_t before = out.len;
      out.len = size_t(format_int(out.buf + out.len, v) - out.buf);
      out.buf[out.len++] = ' ';
      total += out.len - before;
    }
    bytes = total;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_FormatNumbers);

void BM_FormatNumbersFprintf(benchmark::State& state) {
  auto values = format_values();
  FILE* f = fopen("/dev/null", "w");
  size_t bytes = 0;
  for (auto _ : state) {
    size_t total = 0;
    for (int32_t v : values) total += size_t(fprintf(f, "%d ", v));
    bytes = total;
  }
  fclose(f);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_FormatNumbersFprintf);

void multiply_bench(benchmark::State& state, bool naive) {
  const size_t n = size_t(state.range(0));
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> d(-100, 100);
  std::vector<int32_t> a(n * n), b(n * n), c(n * n);
  for (auto& x : a) x = d(rng);
  for (auto& x : b) x = d(rng);
  for (auto _ : state) {
    if (naive)
      mat_multiply_naive(a.data(), b.data(), c.data(), n, n, n);
    else
      mat_multiply(a.data(), b.data(), c.data(), n, n, n);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GMAC/s"] = benchmark::Counter(double(n) * double(n) * double(n) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(naive ? "i-j-k loop" : mat_multiply_kernel_name());
}

void BM_Multiply(benchmark::State& state) { multiply_bench(state, false); }
void BM_MultiplyNaive(benchmark::State& state) { multiply_bench(state, true); }
BENCHMARK(BM_Multiply)->Arg(64)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// Every compiled copy of the kernel that this processor runs, at 1024.
void BM_MultiplyVariant(benchmark::State& state, const kernel_variant_t* kv) {
  const size_t n = 1024;
  std::mt19937 rng(3);
  std::vector<uint32_t> a(n * n), b(n * n), c(n * n), pa(kv->pack_a), pb(kv->pack_b);
  for (auto& x : a) x = rng() % 201 - 100;
  for (auto& x : b) x = rng() % 201 - 100;
  for (auto _ : state) {
    kv->multiply(a.data(), b.data(), c.data(), n, n, n, pa.data(), pb.data());
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GMAC/s"] = benchmark::Counter(double(n) * double(n) * double(n) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_MultiplyVariant, portable, &kernel_portable)->Unit(benchmark::kMillisecond);
#if defined(GENREF_X86_KERNELS)
const bool g_variants_registered = [] {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2"))
    benchmark::RegisterBenchmark("BM_MultiplyVariant/avx2", BM_MultiplyVariant, &kernel_avx2)
        ->Unit(benchmark::kMillisecond);
  if (__builtin_cpu_supports("avx512f"))
    benchmark::RegisterBenchmark("BM_MultiplyVariant/avx512", BM_MultiplyVariant, &kernel_avx512)
        ->Unit(benchmark::kMillisecond);
  return true;
}();
#endif
BENCHMARK(BM_MultiplyNaive)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
