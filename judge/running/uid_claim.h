// The user numbers of the runs and builds that a root judge gives a user:
// at the user level every process and file of that user is swept after
// each run, so no two runners or builds of the machine (of this judge or
// another started beside it, in a sandbox or not) may hold the same
// number at once. Each claims one by a lock on a file of a folder that
// only root may write to.
#pragma once

#include <cstdint>

// How many numbers, from the set one down, runs may take.
constexpr uint32_t run_uids = 1024;

// A number held until release_run_uid.
struct uid_claim_t {
  uint32_t uid = 0;  // 0: none could be claimed
  int lock_fd = -1;
};

// The first of base, base - 1, ... base - (run_uids - 1) that nobody
// holds; uid 0 when none is free or the locks cannot be made.
uid_claim_t claim_run_uid(uint32_t base);
void release_run_uid(uid_claim_t& claim);
