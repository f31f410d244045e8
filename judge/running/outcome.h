// What a run gave: the outcome that the judge compares (standard output,
// standard error, exit status or signal), and for a run of the program
// under test, how it ended with respect to its limits.
//
// A stream's text is kept only up to a prefix (outcome_prefix_bytes in a
// run, outcome_kept_bytes once the judge keeps it for a report); the
// whole stream is known by its length and a digest of all its bytes,
// taken as they arrive, and compared by those: the judge never holds more
// of a program's output than the prefix, whatever the program writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The length of a whole stream and a digest of its bytes (64 bits: two
// outputs that differ agree in it only by chance, about once in 2^64).
struct stream_digest_t {
  uint64_t bytes = 0;
  uint64_t hash = 0;
  bool operator==(const stream_digest_t& o) const { return bytes == o.bytes && hash == o.hash; }
};

// The digest taken piece by piece, as a stream arrives.
class digest_t {
 public:
  void add(const char* data, size_t n);
  stream_digest_t value() const;

 private:
  uint64_t h_ = 0x243f6a8885a308d3ull;
  uint64_t bytes_ = 0;
  uint64_t word_ = 0;  // the bytes of the word begun, from its low end
};

stream_digest_t digest_of(const std::string& text);

struct outcome_t {
  std::string out;  // standard output: whole, or its first bytes when cut
  std::string err;  // standard error, the same
  int status = 0;   // the exit status, when signal is 0
  int signal = 0;   // the signal that ended the process, or 0
  // out or err holds only the first bytes of its stream; the wholes are
  // out_whole and err_whole (which are set only then).
  bool cut = false;
  stream_digest_t out_whole = {}, err_whole = {};
};

// The most of each stream that a run brings back to the judge.
constexpr size_t outcome_prefix_bytes = size_t{1} << 20;
// What the judge keeps of the outputs of an instance that it will not
// report in full.
constexpr size_t outcome_kept_bytes = 64 << 10;

// Cuts out and err to their first `keep` bytes (their wholes kept as
// digests, and cut set).
void cut_outcome(outcome_t& o, size_t keep);

// The whole standard output and error of `o`, as length and digest.
stream_digest_t whole_out(const outcome_t& o);
stream_digest_t whole_err(const outcome_t& o);

// Whether the whole streams agree: the texts where both are whole, else
// their lengths and digests.
bool same_out(const outcome_t& a, const outcome_t& b);
bool same_err(const outcome_t& a, const outcome_t& b);

// A run of the program under test.
struct run_t {
  outcome_t outcome;
  bool started = true;         // false: the program could not be executed at all
  int start_errno = 0;         // why, when it could not
  bool time_exceeded = false;  // wall or CPU time limit reached, the run was stopped
  // The wall-clock backstop ended it while its processor time was still
  // under the limit (the machine's load may be to blame, not the program).
  bool wall_stopped = false;
  bool output_exceeded = false;    // output limit reached, the run was stopped
  bool memory_refused = false;     // a request for memory beyond the limit was refused
  uint64_t refused_bytes = 0;      // the size of that request
  bool memory_killed = false;      // the kernel ended the run when its memory reached the limit
  bool processes_refused = false;  // its control group refused it a process or thread
  double wall_seconds = 0;
  double cpu_seconds = 0;
};

bool same_outcome(const outcome_t& a, const outcome_t& b);

// Encoding of a run for the message from the runner to the judge.
std::string pack_run(const run_t& run);
bool unpack_run(const std::string& bytes, run_t& run);
