// How many processors the judge may use, for the number of its workers:
// those its CPU affinity allows, and no more than the CPU quota of its
// control group grants (a container's CPU limit), whichever is fewer, and
// at least one; with what decided it, for the judge's header.
#pragma once

struct processors_t {
  int count = 1;
  const char* by = "";  // "its CPU affinity" or "its control group's CPU quota"
};

// From `affinity` processors and a quota of `quota` processors (0: none).
processors_t processors_of(int affinity, double quota);

// This process's.
processors_t usable_processors();
