/*
 * Loads the group points, makes the instances of the seed and ties each aimed instance to its
 * group. The points come first, because only groups worth more than 0 points are chosen for graded
 * instances.
 */
#include "judging.h"

#include <climits>

#include "instances/aimed.h"

bool prepare_judging(const options_t& o, uint64_t seed, judging_t& j, std::string& error) {
  j.seed = seed;
  j.groups = default_groups();
  if (!o.groups_file.empty() && !load_group_points(o.groups_file, j.groups, error)) return false;
  // The graded set: every group with points and instances of its own.
  instance_choice_t choice{o.count,      !o.no_corpus, o.cases_dir, o.only,
                           o.only_given, o.per_group,  {}};
  for (const auto& g : j.groups)
    for (const aim_t& a : aims())
      if (g.name == a.name && a.make && g.points > 0) choice.groups.push_back(g.name);
  if (!j.instances.make(choice, seed, error)) return false;
  // SIZE_MAX stays where the origin is not aimed, so graded() is false there.
  j.group_of.assign(j.instances.named(), SIZE_MAX);
  for (size_t i = 0; i < j.instances.named(); ++i)
    if (j.instances.id(i).origin == origin_t::aimed)
      j.group_of[i] = group_index(j.groups, j.instances.id(i).name);
  return true;
}
