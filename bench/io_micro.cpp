// Micro-benchmarks of every compiled copy of the bulk number reader and
// writer that this processor runs, on short and on full 32-bit numbers;
// the copy the program uses is marked "chosen".
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "input_bulk.h"
#include "output_bulk.h"
#include "text_source.h"

namespace {

// 256 Ki numbers, -1000..1000 or any 32-bit value.
std::vector<int32_t> io_values(bool full) {
  // Fixed seeds give each copy the same numbers, so their rates can be compared.
  std::mt19937 rng(full ? 11 : 12);
  std::vector<int32_t> v(1 << 18);
  // The remainder is 0..2000 and is made signed before 1000 is taken off, so a draw of 0 gives
  // -1000 rather than a huge unsigned value.
  for (auto& x : v)
    x = full ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 2001) - 1000;
  return v;
}

std::string io_text(bool full) {
  std::string s;
  for (int32_t x : io_values(full)) s += std::to_string(x) + ' ';
  return s;
}

void BM_BulkRead(benchmark::State& state, const in_bulk_variant_t* bulk, bool full) {
  const std::string text = io_text(full);
  std::vector<unsigned char> block(in_buffer_bytes(1 << 16));
  // Each number takes at least two characters, a digit and a blank, so values[n] below stays in
  // bounds even once all numbers are stored.
  std::vector<int32_t> values(text.size());
  for (auto _ : state) {
    // read_mem moves pos to the end of the text, so each pass needs a new source and a newly
    // opened reader.
    mem_source src{&text, 0};
    input_t in;
    in_open(in, read_mem, &src, block.data(), 1 << 16);
    size_t n = 0;
    // The bulk scan may stop before the input ends. in_scan_int then reads one number on its own,
    // and only its failure ends the pass.
    for (;;) {
      n += bulk->scan(in, values.data() + n, values.size() - n);
      if (!in_scan_int(in, values[n])) break;
      ++n;
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  // The count repeats the vector size in io_values; change both together.
  state.counters["numbers/s"] =
      benchmark::Counter(double(1 << 18), benchmark::Counter::kIsIterationInvariantRate);
  // The match is by address, so the label depends on in_bulk_chosen returning the list's own
  // entry.
  if (bulk == &in_bulk_chosen()) state.SetLabel("chosen");
}

void BM_BulkWrite(benchmark::State& state, const out_bulk_variant_t* bulk, bool full) {
  const std::vector<int32_t> values = io_values(full);
  std::vector<char> text(out_bulk_room(values.size()));
  size_t bytes = 0;
  for (auto _ : state) {
    // format returns the end of what it wrote; every pass writes the same text, so the last length
    // stands for all.
    bytes =
        static_cast<size_t>(bulk->format(text.data(), values.data(), values.size()) - text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["numbers/s"] =
      benchmark::Counter(double(values.size()), benchmark::Counter::kIsIterationInvariantRate);
  if (bulk == &out_bulk_chosen()) state.SetLabel("chosen");
}

// Initialising this constant registers the benchmarks before main starts. The registrations keep
// the address of each list entry, so the entries must outlive the callbacks.
const bool g_registered = [] {
  variant_each_here(in_bulk_variant_list(), [](const in_bulk_variant_t& bulk) {
    for (bool full : {false, true})
      benchmark::RegisterBenchmark(
          (std::string("BM_BulkRead/") + bulk.name + (full ? "/full" : "/short")).c_str(),
          BM_BulkRead, &bulk, full);
  });
  variant_each_here(out_bulk_variant_list(), [](const out_bulk_variant_t& bulk) {
    for (bool full : {false, true})
      benchmark::RegisterBenchmark(
          (std::string("BM_BulkWrite/") + bulk.name + (full ? "/full" : "/short")).c_str(),
          BM_BulkWrite, &bulk, full);
  });
  return true;
}();

}  // namespace
