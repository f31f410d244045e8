// Micro-benchmarks of the hot paths, each beside the plain way of doing the
// same work: reading numbers (against "%d" with fscanf), formatting them
// (against "%d" with fprintf) and the product (against the i-j-k loop); the
// product also per kernel variant and operand range, beside the peak rate
// of each multiply-add instruction.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu.h"
#include "input.h"
#include "kernel.h"
#include "kernel_variants.h"
#include "output.h"
#include "peak.h"
#include "text_source.h"

namespace {

// 1 MB of numbers from -1000 to 1000 separated by blanks, as in a matrix.
const std::string& number_text() {
  // Built on the first call and kept, so the benchmarks that read it share one text and its making
  // falls outside their timed loops. The fixed seed gives the same numbers on every run with the
  // same library.
  static std::string text = [] {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> d(-1000, 1000);
    std::string s;
    while (s.size() < (1 << 20)) s += std::to_string(d(rng)) + ' ';
    return s;
  }();
  return text;
}

void BM_ReadNumbers(benchmark::State& state) {
  const std::string& text = number_text();
  std::vector<unsigned char> buf(in_buffer_bytes(1 << 18));
  for (auto _ : state) {
    // Reading uses up both the source position and the reader's state, so each iteration starts
    // again with new ones. The text is four times the buffer's capacity, so refills are timed as
    // well.
    mem_source src{&text, 0};
    input_t in;
    in_open(in, read_mem, &src, buf.data(), 1 << 18);
    // The sum cannot overflow: a number and its blank take at least 2 bytes, so there are at most
    // about 524,000 numbers of magnitude 1000 or less, under 5.3e8 in total.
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
  // A digit and its blank take at least 2 bytes, so half the text's size bounds the count. The 64
  // spare elements keep values[n] a valid target even for the last call, which finds no number.
  std::vector<int32_t> values(text.size() / 2 + 64);
  for (auto _ : state) {
    mem_source src{&text, 0};
    input_t in;
    in_open(in, read_mem, &src, buf.data(), 1 << 18);
    size_t n = 0;
    for (;;) {
      // The bulk reader may stop before the text ends, so its return, even 0, does not end the
      // loop. The single read after it takes the next number or, by failing, shows that none is
      // left.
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
  // A private copy, because fmemopen takes a pointer to non-const memory and the shared text is
  // const.
  std::string text = number_text();
  for (auto _ : state) {
    // A stream is used up by one pass, so opening and closing it are part of each iteration's
    // time.
    FILE* f = fmemopen(&text[0], text.size(), "r");
    int v, sum = 0;
    while (fscanf(f, "%d", &v) == 1) sum += v;
    fclose(f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadNumbersFscanf);

// Both formatting benchmarks call this and, with the fixed seed, get the same 262,144 values.
// About nine in ten have seven digits, so long numbers dominate the timing.
std::vector<int32_t> format_values() {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int32_t> d(-10000000, 10000000);
  std::vector<int32_t> v(1 << 18);
  for (auto& x : v) x = d(rng);
  return v;
}

// Reports success without looking at the data, so the benchmark times formatting and buffering but
// no system call.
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
      // Room for the number and its blank must be secured first, since the lines below write
      // straight into the buffer with no check of their own.
      out_reserve(out, kOutNumberRoom + 1);
      // Taken after the reserve, which may empty the buffer and so change len; the difference
      // below then covers just this number and its blank.
      size_t before = out.len;
      // format_int returns the end of what it wrote; its distance from the start of the buffer is
      // the new length.
      out.len = size_t(format_int(out.buf + out.len, v) - out.buf);
      out.buf[out.len++] = ' ';
      total += out.len - before;
    }
    // Every iteration formats the same values, so the last total stands for each of them in the
    // rate.
    bytes = total;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_FormatNumbers);

void BM_FormatNumbersFprintf(benchmark::State& state) {
  auto values = format_values();
  // Writing to the null device keeps the cost of stdio's formatting and buffering but leaves out
  // that of a disk or terminal.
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

// Values spread over a range: -100..100 as in the workloads, or the whole
// 8-bit, 16-bit or 32-bit range.
std::vector<int32_t> bench_values(size_t count, mat_range_t r, unsigned seed,
                                  bool workload = false) {
  std::mt19937 rng(seed);
  // With workload set, r has no effect.
  const int32_t hi = workload                  ? 100
                     : r == mat_range_t::int8  ? 127
                     : r == mat_range_t::int16 ? 32767
                                               : INT32_MAX;
  // The full ranges reach one further below zero: int8 gives -128..127, and int32 gives -INT32_MAX
  // - 1, which is INT32_MIN, without overflow. The workload range stays symmetric, -100..100.
  std::uniform_int_distribution<int32_t> d(-hi - (workload ? 0 : 1), hi);
  std::vector<int32_t> v(count);
  for (auto& x : v) x = d(rng);
  return v;
}

const char* range_name(mat_range_t r) {
  return r == mat_range_t::int8 ? "8" : r == mat_range_t::int16 ? "16" : "32";
}

void set_rate(benchmark::State& state, size_t m, size_t k, size_t n) {
  // The counter holds the work of one iteration in units of 1e9; the library multiplies it by the
  // iterations and divides by the time. For 1024 x 1024 x 1024 that is 1.07, so 0.5 s per
  // iteration shows as about 2.15 GMAC/s.
  state.counters["GMAC/s"] = benchmark::Counter(double(m) * double(k) * double(n) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The product as the program forms it (range pass included), labelled with
// the method chosen: -100..100 times -100..100, or (Chain) full 32-bit
// values times -100..100, as in a chain of products.
void multiply_bench(benchmark::State& state, bool naive, bool chain) {
  const size_t n = size_t(state.range(0));
  auto a = bench_values(n * n, mat_range_t::int8, 3, !chain);
  // Replaces the values drawn above; b keeps the small range in both cases.
  if (chain) a = bench_values(n * n, mat_range_t::int32, 3);
  auto b = bench_values(n * n, mat_range_t::int8, 4, true);
  std::vector<int32_t> c(n * n);
  for (auto _ : state) {
    if (naive)
      mat_multiply_naive(a.data(), b.data(), c.data(), n, n, n);
    else
      mat_multiply(a.data(), b.data(), c.data(), n, n, n);
    benchmark::DoNotOptimize(c.data());
  }
  set_rate(state, n, n, n);
  // The ranges are found again from the actual values, after the loop, so that the label adds
  // nothing to the measured time.
  state.SetLabel(naive ? "i-j-k loop"
                       : mat_multiply_method(n, n, n, mat_range(a.data(), a.size()),
                                             mat_range(b.data(), b.size())));
}

void BM_Multiply(benchmark::State& state) { multiply_bench(state, false, false); }
void BM_MultiplyChain(benchmark::State& state) { multiply_bench(state, false, true); }
void BM_MultiplyNaive(benchmark::State& state) { multiply_bench(state, true, false); }
BENCHMARK(BM_Multiply)->Arg(64)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiplyChain)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiplyNaive)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// One variant alone (no range pass, no choice) at n x n x n, with both
// operands of one range, or a full 32-bit one times an 8-bit one.
void BM_Variant(benchmark::State& state, const kernel_variant_t* kv, mat_range_t ra,
                mat_range_t rb) {
  const size_t n = size_t(state.range(0));
  auto a = bench_values(n * n, ra, 5), b = bench_values(n * n, rb, 6);
  std::vector<int32_t> c(n * n);
  // The variant itself states the scratch space it needs for this shape and these ranges. One
  // allocation before the loop serves every iteration.
  std::vector<unsigned char> pack(kv->pack_bytes(n, n, n, ra, rb));
  for (auto _ : state) {
    // The kernels take unsigned elements; int32_t storage may be accessed as uint32_t, so the
    // casts pass the same bits without a copy.
    kv->multiply(reinterpret_cast<const uint32_t*>(a.data()),
                 reinterpret_cast<const uint32_t*>(b.data()), reinterpret_cast<uint32_t*>(c.data()),
                 n, n, n, ra, rb, pack.data(), pack.size());
    benchmark::DoNotOptimize(c.data());
  }
  set_rate(state, n, n, n);
}

void register_variants() {
  const mat_range_t pairs[][2] = {{mat_range_t::int8, mat_range_t::int8},
                                  {mat_range_t::int16, mat_range_t::int16},
                                  {mat_range_t::int32, mat_range_t::int8},
                                  {mat_range_t::int32, mat_range_t::int32}};
  variant_each_here(kernel_variant_list(), [&](const kernel_variant_t& kv) {
    for (const auto& p : pairs) {
      // Ranges compare by width, and a variant may take neither operand wider than its widest. One
      // limited to int16 gets 8x8 and 16x16 but not the two pairs with a 32-bit operand.
      if (p[0] > kv.widest || p[1] > kv.widest) continue;
      const std::string name =
          std::string("BM_Variant/") + kv.name + "/" + range_name(p[0]) + "x" + range_name(p[1]);
      // The address of kv is kept until the benchmark runs, long after this callback returns, so
      // the variant list must stay in place until then.
      benchmark::RegisterBenchmark(name.c_str(), BM_Variant, &kv, p[0], p[1])
          ->Arg(64)
          ->Arg(1024)
          ->Unit(benchmark::kMillisecond);
    }
  });
}

// The peak rate of each multiply-add instruction that the processor has.
void BM_Peak(benchmark::State& state, uint64_t (*peak)(uint64_t)) {
  uint64_t macs = 0;
  for (auto _ : state) macs += peak(1 << 16);
  // macs already sums over all iterations, so a plain rate is right here, unlike in set_rate. One
  // call of the 16-lane vpmulld loop adds 65,536 x 12 x 16 = 12,582,912.
  state.counters["GMAC/s"] = benchmark::Counter(double(macs) * 1e-9, benchmark::Counter::kIsRate);
}

void register_peaks() {
#if defined(GENREF_X86)
  const cpu_features_t& f = cpu_features();
  struct peak_t {
    const char* name;
    bool has;
    uint64_t (*run)(uint64_t);
  };
  // The tile loop needs tile state granted to the process as well as the instruction, hence a call
  // in place of a feature flag.
  const bool tiles = cpu_amx_granted();
  const peak_t peaks[] = {{"vpmulld+vpaddd/zmm", f.avx512, peak_vpmulld_zmm},
                          {"vpdpwssd/zmm", f.avx512_vnni, peak_vpdpwssd_zmm},
                          {"vpdpbusd/zmm", f.avx512_vnni, peak_vpdpbusd_zmm},
                          {"vpmulld+vpaddd/ymm", f.avx2, peak_vpmulld_ymm},
                          {"vpdpwssd/ymm", f.avx_vnni, peak_vpdpwssd_ymm},
                          {"vpdpbusd/ymm", f.avx_vnni, peak_vpdpbusd_ymm},
                          {"tdpbssd", tiles, peak_tdpbssd}};
  // An entry without its feature must not be registered, as running it would raise an
  // illegal-instruction fault. The table may go out of scope afterwards: the name is built into a
  // new string and the function pointer is passed by value.
  for (const peak_t& p : peaks)
    if (p.has)
      benchmark::RegisterBenchmark((std::string("BM_Peak/") + p.name).c_str(), BM_Peak, p.run);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered by
  // then.
  register_variants();
  register_peaks();
  // The methods the program chooses for the workloads' products.
  benchmark::AddCustomContext(
      "product 1024, 8-bit operands",
      mat_multiply_method(1024, 1024, 1024, mat_range_t::int8, mat_range_t::int8));
  benchmark::AddCustomContext(
      "product 64, 32-bit times 8-bit",
      mat_multiply_method(64, 64, 64, mat_range_t::int32, mat_range_t::int8));
  benchmark::AddCustomContext(
      "product 1024, 32-bit operands",
      mat_multiply_method(1024, 1024, 1024, mat_range_t::int32, mat_range_t::int32));
  // Initialize removes the flags it knows from argv, so whatever is left is reported as
  // unrecognised and ends the program with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
