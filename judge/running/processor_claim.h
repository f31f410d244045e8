// The processor a worker keeps to. A worker whose thread, runner, runs and
// reference server share one processor hands each instance from one to the
// next without waking another processor, and its runs are not moved from
// processor to processor: on a virtual machine a processor woken from
// idle costs more than a short run. Each worker takes a processor that no
// other worker holds, of this judge or of another judge that shares the
// folder of the claims (a lock on a file there, given up when the claimer
// ends); a worker that finds none free runs where the kernel puts it.
#pragma once

#include <sched.h>

#include <string>

class processor_claim_t {
 public:
  processor_claim_t() = default;
  ~processor_claim_t();
  processor_claim_t(processor_claim_t&& other) noexcept;
  processor_claim_t& operator=(processor_claim_t&& other) noexcept;
  processor_claim_t(const processor_claim_t&) = delete;
  processor_claim_t& operator=(const processor_claim_t&) = delete;

  // The lowest processor of `allowed` that nobody holds in `folder` (made,
  // the user's alone, where missing); none where every one is held or the
  // folder cannot be used.
  static processor_claim_t claim(const cpu_set_t& allowed, const std::string& folder);

  int cpu() const { return cpu_; }  // -1: none
  // The calling thread, and whatever it starts from now on, on the claimed
  // processor alone; false, changing nothing, where there is none.
  bool keep_to() const;

 private:
  int cpu_ = -1;
  int lock_fd_ = -1;
};

// Where the judges of this machine keep their claims (util/files.h's
// lock_folder); "" where there is none.
std::string processor_claims_folder();
