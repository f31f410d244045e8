// The instances of one judging, in their order: the named ones, that is
// the built-in corpus (unless left out), the case files of --cases and the
// graded set (aimed.h) group by group, then the random instances of the
// seed; with --only, the one that it names. A random instance is made
// from the seed and its number when it is asked for, and nothing of it is
// kept, so that the list takes the same memory for any number of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instances/corpus.h"

// Where an instance came from.
enum class origin_t { corpus, file, random, aimed };

struct instance_id_t {
  origin_t origin = origin_t::random;
  std::string name;    // the corpus case or the file, without ".in"; the group
  uint64_t index = 0;  // the random or graded instance's number
};

// "corpus", "file", "random", "graded".
const char* origin_name(origin_t origin);
// "case NAME", "file NAME.in", "random instance N", "GROUP instance N".
std::string instance_label(const instance_id_t& id);
// "case-NAME", "file-NAME", "random-N", "GROUP-N": the base of the --save
// file names.
std::string instance_file_base(const instance_id_t& id);

// The most random instances one judging takes (--count): a billion, days
// of runs; the memory of a judging does not grow with their number.
constexpr uint64_t max_random_instances = 1000000000;

// Which instances one judging takes (from the command line).
struct instance_choice_t {
  uint64_t count = 0;     // random instances
  bool corpus = true;     // the built-in cases
  std::string cases_dir;  // further case files, or ""
  std::string only;       // a random instance's number, a case's name or GROUP-N
  bool only_given = false;
  uint64_t per_group = 0;           // graded instances per group
  std::vector<std::string> groups;  // the groups of the graded set (aimed.h)
};

class instance_list_t {
 public:
  // False with the reason when the case files cannot be read or --only
  // names nothing.
  bool make(const instance_choice_t& o, uint64_t seed, std::string& error);

  // Every instance: the named ones at 0 to named() - 1, the random ones after them.
  size_t size() const { return ids_.size() + random; }
  size_t named() const { return ids_.size(); }
  instance_id_t id(size_t i) const;
  // The text of instance i (a random one is made again each time).
  std::string text(size_t i) const;

  size_t corpus_cases = 0;  // how many of each kind
  size_t files = 0;
  uint64_t random = 0;
  size_t aimed = 0;

 private:
  uint64_t seed_ = 0;
  uint64_t first_random_ = 0;  // the number of the first random instance
  std::vector<case_t> corpus_, files_;
  std::vector<instance_id_t> ids_;         // the named instances
  std::vector<const std::string*> texts_;  // theirs, null for the graded set's
};
