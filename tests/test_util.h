// Helpers shared by the tests: feeding a string to the reader in chunks,
// capturing the writer's output, and running the built program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "input.h"
#include "output.h"

// Reader over a string, handing out at most `chunk` bytes per read, so that
// numbers and lines are split across buffer refills.
// What the reader gives back returns to the string, so that rest() is what
// a next reader would get.
struct string_input {
  explicit string_input(std::string text, size_t chunk = 1 << 20, size_t buffer = 64);
  input_t in;
  std::string rest() const { return text_.substr(pos_); }

 private:
  static long read(void* ctx, unsigned char* buf, size_t cap);
  static void unread(void* ctx, size_t count);
  std::string text_;
  size_t pos_ = 0;
  size_t chunk_;
  std::vector<unsigned char> buf_;
};

// Writer into a string through a small buffer; `fail_after` bytes may be
// written before every further write fails.
struct string_output {
  explicit string_output(size_t buffer = 16, size_t fail_after = SIZE_MAX);
  output_t out;
  std::string text;

 private:
  static bool write(void* ctx, const char* data, size_t len);
  size_t fail_after_;
  std::vector<char> buf_;
};

// A small deterministic random source for test data (xorshift32).
struct test_rng {
  uint32_t state;
  uint32_t operator()() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// The matrix allocator seam, counting: it records the size of every live
// block, counts the sizes stated when a block grows or is released that are
// not the one it was given, and keeps the bytes alive at once and their peak.
struct counted_blocks {
  std::map<void*, size_t> sizes;
  size_t live = 0, peak = 0;
  size_t misstated = 0;
};
extern counted_blocks g_counted;
void counting_allocator_install();  // also clears g_counted

struct run_result {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

// Runs `program` with argv[0] = argv0 and the given arguments, standard
// input from `input` (or closed / a directory, see stdin_mode), standard
// output to a file (or to stdout_path), and at most `address_space` bytes
// of address space (0: no limit). A cross-built program runs under the
// emulator named at build time.
enum class stdin_mode { text, closed, directory };
run_result run_program(const std::string& program, const std::string& argv0,
                       const std::vector<std::string>& args, const std::string& input,
                       stdin_mode mode = stdin_mode::text, const std::string& stdout_path = "",
                       size_t address_space = 0);

// Whether the program runs natively (not under an emulator), so that
// preloading libraries and address-space limits apply to it.
bool program_runs_natively();

// Runs the solution mode in process on `text` (read in chunks of `chunk`
// bytes into an input buffer of `buffer`), its error message kept off the
// test's output; returns the status and leaves the result line in
// `result`. The table is released after.
int solve_text(const std::string& text, std::string& result, size_t chunk = 7, size_t buffer = 64);

// The built program's path, and that of the plain reading as a program.
std::string program_path();
std::string literal_program_path();

// Runs `program` with standard input a file (or a pipe) holding `input`, as
// `{ program; cat; } < file` does, and returns what the next reader of that
// same open file gets: the rest that the program left unconsumed.
struct rest_result {
  std::string rest;
  int status = -1;
};
rest_result run_then_rest(const std::string& program, const std::string& input, bool pipe = false,
                          size_t address_space = 0);

// Runs the built program in solution mode on `input`.
run_result run_solution(const std::string& input);
