// The instances of one judging, in their order: the built-in corpus (unless
// left out), the case files of --cases, the random instances of the seed,
// then the graded set (aimed.h), group by group; with --only, the one
// that it names.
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

  size_t size() const { return ids_.size(); }
  const instance_id_t& id(size_t i) const { return ids_[i]; }
  // The text of instance i (a random one is made again each time).
  std::string text(size_t i) const;

  size_t corpus_cases = 0;  // how many of each kind
  size_t files = 0;
  uint64_t random = 0;
  size_t aimed = 0;

 private:
  uint64_t seed_ = 0;
  std::vector<case_t> corpus_, files_;
  std::vector<instance_id_t> ids_;
  std::vector<const std::string*> texts_;  // null for random instances
};
