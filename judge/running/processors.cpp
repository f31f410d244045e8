/*
 * Takes the smaller of the affinity's count and the whole processors in the quota, with 1 as the
 * floor of both.
 */
#include "running/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "running/cgroup.h"

processors_t processors_of(int affinity, double quota) {
  processors_t p{std::max(affinity, 1), "its CPU affinity"};
  // A quota of 1.5 processors keeps one busy: two would wait on each other.
  const int granted = std::max(static_cast<int>(quota), 1);
  // Affinity 8 and quota 2.5 give 2; on a tie the affinity is named.
  if (quota > 0 && granted < p.count) p = {granted, "its control group's CPU quota"};
  return p;
}

processors_t usable_processors() {
  cpu_set_t set;
  int affinity = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) affinity = CPU_COUNT(&set);
  if (affinity <= 0) affinity = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  return processors_of(affinity, cgroup_cpu_quota());
}
