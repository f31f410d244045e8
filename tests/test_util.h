// Helpers shared by the tests: feeding a string to the reader in chunks,
// capturing the writer's output, and running the built program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input.h"
#include "output.h"

// Reader over a string, handing out at most `chunk` bytes per read, so that
// numbers and lines are split across buffer refills.
struct string_input {
  explicit string_input(std::string text, size_t chunk = 1 << 20, size_t buffer = 64);
  input_t in;

 private:
  static long read(void* ctx, unsigned char* buf, size_t cap);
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
// bytes), its error message kept off the test's output; returns the status
// and leaves the result line in `result`. The table is released after.
int solve_text(const std::string& text, std::string& result, size_t chunk = 7);

// The built program's path.
std::string program_path();

// Runs the built program in solution mode on `input`.
run_result run_solution(const std::string& input);
