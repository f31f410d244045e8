// What every program judged with the same options shares: the instances
// of the seed (instances/instances.h), the groups with their points
// (analysis/groups.h) and each instance's group.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/groups.h"
#include "instances/instances.h"
#include "options.h"

struct judging_t {
  uint64_t seed = 0;
  instance_list_t instances;
  std::vector<group_t> groups;
  std::vector<size_t> group_of;  // per named instance, a position in groups

  // Whether instance i scores (it is of the graded set).
  bool graded(size_t i) const { return i < group_of.size() && group_of[i] != SIZE_MAX; }
};

// False with the reason when the case files, --only or the groups file
// do not do.
bool prepare_judging(const options_t& o, uint64_t seed, judging_t& judging, std::string& error);
