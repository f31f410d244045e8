// The user numbers of the runs and builds that a root judge gives a user:
// no two runners or builds of the machine (of this judge or another started
// beside it, in a sandbox, in a container or not) may hold the same number
// at once, or the runs of one could signal the runs of the other and the
// clean-up after one would remove the other's files.
//
// A claim is seen by every judge that could meet it. A lock on a file of a
// folder only root may write to (under /run, else /tmp) settles it between
// judges that share that folder; judges that share only the process table
// (two platform containers of one host, a judge inside a fake machine and
// one outside) see each other's claims there: each claim keeps a holder
// process whose effective user is the number (the runs of that user cannot
// signal it: its real and saved users are root's), and a number that any
// process other than the claimer's own holder uses is not taken. The
// holder ends with the claim, or with the claimer.
#pragma once

#include <sys/types.h>

#include <cstdint>

// How many numbers, from the set one down, runs may take.
constexpr uint32_t run_uids = 1024;

// A number held until release_run_uid.
struct uid_claim_t {
  uint32_t uid = 0;  // 0: none could be claimed
  int lock_fd = -1;
  pid_t holder = -1;   // the process that shows the claim in the process table
  int holder_fd = -1;  // its pipe: the holder ends when this closes
};

// The first of base, base - 1, ... base - (run_uids - 1) that nobody
// holds and no process uses; uid 0 when none is free or the locks cannot
// be made.
uid_claim_t claim_run_uid(uint32_t base);
void release_run_uid(uid_claim_t& claim);

// Whether a process other than `except` has `uid` as its real, effective,
// saved or file-system user.
bool uid_in_use(uint32_t uid, pid_t except);
