// The workers and the runs they make in parallel: each worker is a thread
// of the judge with its own runner (running/worker.h) and its own reference
// server (oracles/reference.h), so that an instance's expected outcome and the
// program's run on it are both made on the worker that took it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/verdict.h"
#include "oracles/reference.h"
#include "running/outcome.h"
#include "running/processor_claim.h"
#include "running/worker.h"

class pool_t;

// Whether an instance is run: yes; no; no, nor any instance after it that
// was not taken yet (the runs under way are finished and passed on).
enum class take_t { run, skip, skip_rest };

// Starts `jobs` workers as `setup` says, each kept to a processor of its
// own that it claims in `claims` (running/processor_claim.h; none where
// empty). Where bwrap cannot start (no namespaces allowed here, say) and
// `fall_back` allows, warns, notes it in `missing` and starts them without
// it; null with the reason otherwise.
std::unique_ptr<pool_t> start_pool(worker_setup_t& setup, int jobs, const std::string& claims,
                                   bool fall_back, std::vector<std::string>& missing,
                                   std::string& error);

class pool_t {
 public:
  // Each worker keeps to a processor that it claims in the folder
  // `claims` where one of those the judge may use is free; "": none does.
  pool_t(const worker_setup_t& setup, int jobs, const std::string& claims = "");
  ~pool_t();
  pool_t(const pool_t&) = delete;
  pool_t& operator=(const pool_t&) = delete;

  // Starts every worker, all at once; false with the reason when one
  // cannot start.
  bool start(std::string& error);

  // Judges the instances make(0) to make(n - 1), in parallel; done(i,
  // input, judged) is called for each, one call at a time, and returns
  // false to stop taking further instances. False, with the reason in
  // `error`, when a runner failed twice in a row or the program could not
  // be started at all (then `cannot_start` is set). An instance for which
  // skip(i, input), when given, is not take_t::run is not run and not
  // passed to done; skip is called one call at a time too. Instances are
  // also not taken once the judge is interrupted (util/interrupt.h).
  bool judge_all(size_t n, const std::function<std::string(size_t)>& make,
                 const std::function<bool(size_t, const std::string&, const judged_t&)>& done,
                 std::string& error,
                 const std::function<take_t(size_t, const std::string&)>& skip = nullptr);

  // Judges every input; false with the reason as for judge_all, or when
  // the judge was interrupted before every input was judged.
  bool judge_batch(const std::vector<std::string>& inputs, std::vector<judged_t>& results,
                   std::string& error);

  int jobs() const { return static_cast<int>(workers_.size()); }
  // The processor worker `i` keeps to, or -1.
  int processor(size_t i) const { return workers_[i].processor.cpu(); }
  // Each run takes a byte from `read_fd` first and gives it back to
  // `write_fd` after: a pipe shared with other judgings, holding one byte
  // for each run that may go at once among them all.
  void share_runs(int read_fd, int write_fd) {
    tokens_read_ = read_fd;
    tokens_write_ = write_fd;
  }
  bool cannot_start = false;
  bool reference_failed = false;  // the judge's own reference could not answer
  uint64_t runs = 0;              // runs made so far

 private:
  struct slot_t {
    std::unique_ptr<worker_t> worker;
    std::unique_ptr<reference_t> reference;
    processor_claim_t processor;
  };
  // False with the reason; `no_start` tells a program that could not be executed.
  bool judge_one(slot_t& slot, const std::string& input, judged_t& j, std::string& error,
                 bool& no_start);
  std::vector<slot_t> workers_;
  int tokens_read_ = -1, tokens_write_ = -1;
  // The threads that started the workers, until the pool ends.
  std::vector<std::thread> starters_;
  std::mutex start_lock_;
  std::condition_variable start_changed_;
  bool ending_ = false;
};
