/*
 * Builds one numbered sequence of test inputs and turns a position in it into an identity, a text
 * or a printable name. make() runs once on a fresh list, since it appends without clearing, and
 * must come before id() and text(). It records an identity and a text pointer for each named
 * instance, in parallel vectors, while random ones are just a count and a first number.
 */
#include "instances/instances.h"

#include <cstdlib>

#include "instances/aimed.h"
#include "instances/instance_generator.h"

const char* origin_name(origin_t origin) {
  switch (origin) {
    case origin_t::corpus: return "corpus";
    case origin_t::file: return "file";
    case origin_t::random: return "random";
    case origin_t::aimed: return "graded";
  }
  return "";
}

std::string instance_label(const instance_id_t& id) {
  switch (id.origin) {
    case origin_t::corpus: return "case " + id.name;
    case origin_t::file: return "file " + id.name + ".in";
    case origin_t::random: return "random instance " + std::to_string(id.index);
    case origin_t::aimed: return id.name + " instance " + std::to_string(id.index);
  }
  return "";
}

std::string instance_file_base(const instance_id_t& id) {
  switch (id.origin) {
    case origin_t::corpus: return "case-" + id.name;
    case origin_t::file: return "file-" + id.name;
    case origin_t::random: return "random-" + std::to_string(id.index);
    case origin_t::aimed: return id.name + "-" + std::to_string(id.index);
  }
  return "";
}

bool instance_list_t::make(const instance_choice_t& o, uint64_t seed, std::string& error) {
  seed_ = seed;
  if (o.corpus) corpus_ = builtin_cases();
  if (!o.cases_dir.empty() && !load_cases(o.cases_dir, files_, error)) return false;
  // --only N: a random instance's number; --only NAME: a case or a file.
  const bool only_random = o.only_given && !o.only.empty() &&
                           o.only.find_first_not_of("0123456789") == std::string::npos;
  // An all-digit --only selects no corpus case or file here, even one with that very name.
  auto add = [&](const std::vector<case_t>& cases, origin_t origin, size_t& added) {
    for (const auto& c : cases)
      if (!o.only_given || (!only_random && c.name == o.only)) {
        ids_.push_back({origin, c.name, 0});
        // Borrows the string inside corpus_ or files_, so neither vector may change once this has
        // run.
        texts_.push_back(&c.text);
        ++added;
      }
  };
  add(corpus_, origin_t::corpus, corpus_cases);
  add(files_, origin_t::file, files);
  // --only GROUP-N: one graded instance.
  for (const auto& g : o.groups)
    for (uint64_t i = 0; i < o.per_group; ++i)
      if (!o.only_given || o.only == g + "-" + std::to_string(i)) {
        ids_.push_back({origin_t::aimed, g, i});
        // Null tells text() to generate this one from its group, seed and number.
        texts_.push_back(nullptr);
        ++aimed;
      }
  random = o.count;
  if (o.only_given) {
    random = only_random ? 1 : 0;
    // With --only 12, random is 1 and first_random_ is 12, so position 0 is random instance 12.
    if (only_random) first_random_ = strtoull(o.only.c_str(), nullptr, 10);
  }
  // An all-digit --only cannot fail here, because random is already 1.
  if (o.only_given && size() == 0) {
    error = "--only " + o.only + ": no such instance";
    return false;
  }
  return true;
}

instance_id_t instance_list_t::id(size_t i) const {
  if (i < ids_.size()) return ids_[i];
  // With 5 named instances and first_random_ 0, position 7 is random instance 2; text() must use
  // the same arithmetic.
  return {origin_t::random, "", first_random_ + (i - ids_.size())};
}

std::string instance_list_t::text(size_t i) const {
  if (i >= ids_.size()) return generate_instance(seed_, first_random_ + (i - ids_.size()));
  if (texts_[i]) return *texts_[i];
  return aimed_instance(ids_[i].name, seed_, ids_[i].index);
}
