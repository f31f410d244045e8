#include "pool.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "running/isolation.h"
#include "util/interrupt.h"
#include "util/messages.h"

pool_t::pool_t(const worker_setup_t& setup, int jobs, const std::string& claims) {
  cpu_set_t allowed;
  const bool keep = !claims.empty() && sched_getaffinity(0, sizeof allowed, &allowed) == 0;
  for (int i = 0; i < jobs; ++i) {
    slot_t s;
    s.worker = std::make_unique<worker_t>(setup);
    s.reference = std::make_unique<reference_t>(setup.limits.memory_bytes);
    if (keep) s.processor = processor_claim_t::claim(allowed, claims);
    workers_.push_back(std::move(s));
  }
}

bool pool_t::start(std::string& error) {
  // The workers start side by side, each from a thread of its own on its
  // worker's processor, which then waits for the pool's end: a runner's
  // keeper ends with the thread that started it.
  std::vector<std::string> errors(workers_.size());
  size_t started = 0;
  for (size_t i = 0; i < workers_.size(); ++i) {
    starters_.emplace_back([this, i, &errors, &started] {
      slot_t& s = workers_[i];
      s.processor.keep_to();
      std::string e;
      const bool ok = s.worker->start(e);
      std::unique_lock<std::mutex> g(start_lock_);
      if (!ok) errors[i] = e.empty() ? "the runner did not start" : e;
      ++started;
      start_changed_.notify_all();
      start_changed_.wait(g, [this] { return ending_; });
    });
  }
  std::unique_lock<std::mutex> g(start_lock_);
  start_changed_.wait(g, [&] { return started == workers_.size(); });
  for (const std::string& e : errors)
    if (!e.empty()) {
      error = e;
      return false;
    }
  return true;
}

pool_t::~pool_t() {
  {
    std::lock_guard<std::mutex> g(start_lock_);
    ending_ = true;
  }
  start_changed_.notify_all();
  for (auto& t : starters_) t.join();
}

bool pool_t::judge_one(slot_t& slot, const std::string& input, judged_t& j, std::string& error,
                       bool& no_start) {
  // An instance that makes the reference server end still yields an outcome; false here means that
  // no server could be started.
  if (!slot.reference->expected(input, j.expected, error)) {
    reference_failed = true;
    return false;
  }
  // A runner that ended is started again once; a second end in a row is the judge's failure.
  for (int attempt = 0;; ++attempt) {
    if (!slot.worker->running() && !slot.worker->start(error)) return false;
    if (slot.worker->run(input, j.run, error)) break;
    if (attempt == 1) return false;
  }
  // The runner answered but the program was never executed. No text goes into `error`: judge_all
  // takes the reason from j.run.start_errno.
  if (!j.run.started) {
    no_start = true;
    return false;
  }
  j.verdict = judge_run(j.expected, j.run);
  return true;
}

namespace {

// A run's turn among the runs of judgings side by side: a byte of their
// shared pipe, held for the run (none where no pipe is shared).
class run_turn_t {
 public:
  run_turn_t(int read_fd, int write_fd) : write_fd_(write_fd) {
    if (read_fd < 0) return;
    ssize_t n;
    while ((n = read(read_fd, &byte_, 1)) < 0 && errno == EINTR) {
    }
    held_ = n == 1;
  }
  ~run_turn_t() {
    if (!held_) return;
    while (write(write_fd_, &byte_, 1) < 0 && errno == EINTR) {
    }
  }
  run_turn_t(const run_turn_t&) = delete;
  run_turn_t& operator=(const run_turn_t&) = delete;

 private:
  int write_fd_;
  char byte_ = 0;
  bool held_ = false;
};

}  // namespace

bool pool_t::judge_all(size_t n, const std::function<std::string(size_t)>& make,
                       const std::function<bool(size_t, const std::string&, const judged_t&)>& done,
                       std::string& error,
                       const std::function<take_t(size_t, const std::string&)>& skip) {
  std::atomic<size_t> next{0};
  // ended: no more instances and no more calls of done; no_more: no more
  // instances, but the runs under way are passed on.
  std::atomic<bool> ended{false}, no_more{false};
  std::mutex lock;
  std::string first_error;
  int start_errno = 0;
  auto work = [&](slot_t& slot) {
    // The worker's reference server, and a runner started again, start here.
    slot.processor.keep_to();
    for (;;) {
      if (ended || no_more || interrupted()) return;
      size_t i = next++;
      if (i >= n) return;
      std::string input = make(i);
      if (skip) {
        std::lock_guard<std::mutex> g(lock);
        const take_t take = skip(i, input);
        if (take == take_t::skip_rest) no_more = true;
        if (take != take_t::run) continue;
      }
      judged_t j;
      std::string e;
      bool no_start = false;
      bool ok;
      {
        run_turn_t turn(tokens_read_, tokens_write_);
        ok = judge_one(slot, input, j, e, no_start);
      }
      std::lock_guard<std::mutex> g(lock);
      ++runs;
      if (!ok) {
        if (no_start && !cannot_start) {
          cannot_start = true;
          start_errno = j.run.start_errno;
        } else if (!no_start && first_error.empty()) {
          first_error = e;
        }
        ended = true;
        return;
      }
      if (!ended && !done(i, input, j)) ended = true;
    }
  };
  std::vector<std::thread> threads;
  for (auto& s : workers_) threads.emplace_back(work, std::ref(s));
  for (auto& t : threads) t.join();
  if (cannot_start || !first_error.empty()) {
    error = cannot_start ? strerror(start_errno) : first_error;
    return false;
  }
  return true;
}

bool pool_t::judge_batch(const std::vector<std::string>& inputs, std::vector<judged_t>& results,
                         std::string& error) {
  results.assign(inputs.size(), judged_t{});
  size_t judged = 0;
  const bool ok = judge_all(
      inputs.size(), [&](size_t i) { return inputs[i]; },
      [&](size_t i, const std::string&, const judged_t& j) {
        results[i] = j;
        ++judged;
        return true;
      },
      error);
  if (ok && judged < inputs.size()) error = "interrupted";
  return ok && judged == inputs.size();
}

std::unique_ptr<pool_t> start_pool(worker_setup_t& s, int jobs, const std::string& claims,
                                   bool fall_back, std::vector<std::string>& missing,
                                   std::string& error) {
  if (s.sandbox.kind == sandbox_kind_t::user && !keep_from_runs(s, error)) return nullptr;
  auto pool = std::make_unique<pool_t>(s, jobs, claims);
  if (pool->start(error)) return pool;
  if (s.sandbox.kind != sandbox_kind_t::bwrap || !fall_back) {
    error = "cannot start the runner: " +
            (s.sandbox.kind == sandbox_kind_t::bwrap ? bwrap_hint(error) : error);
    return nullptr;
  }
  // Without bwrap: each run as a user of its own where the judge is root.
  pool.reset();  // its workers and their processors' claims
  s.sandbox.kind = without_bwrap();
  print_error(std::string("warning: bwrap cannot start here, running ") +
              (s.sandbox.kind == sandbox_kind_t::user ? "each run as a user of its own instead"
                                                      : "without a sandbox") +
              ": " + bwrap_hint(error));
  missing.insert(missing.begin(), "bwrap cannot start here: " + error);
  if (s.sandbox.kind == sandbox_kind_t::user && !keep_from_runs(s, error)) return nullptr;
  pool = std::make_unique<pool_t>(s, jobs, claims);
  if (pool->start(error)) return pool;
  error = "cannot start the runner: " + error;
  return nullptr;
}
