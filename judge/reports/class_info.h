// A graded class's own record, class.txt in DIR: the seed, the settings
// in words, the key of the settings (a hash that changes with them), the
// share it is of the class, the groups with their points and titles, and
// the size of the graded set, and the name of every student of the whole
// class (every share's), escaped as
// a record's line (util/text.h).
//   class = { "seed" N | "settings" TEXT | "key" HASH | "shard" K N
//             | "instances" N | "group" NAME POINTS TITLE | "student" NAME }
//           lines
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/groups.h"

struct class_info_t {
  uint64_t seed = 0;
  std::string settings;               // the options that the grading used, in words
  std::vector<group_t> groups;        // with their points
  int shard = 0, shards = 0;          // --shard K/N, for a share of the class
  uint64_t instances = 0;             // of the graded set
  std::vector<std::string> students;  // the whole class, in name order
};

// The text of class.txt.
std::string class_text(const class_info_t& c, const std::string& key);

// Reads class.txt into c and key; false when it holds no seed (no class
// was graded there).
bool parse_class(const std::string& text, class_info_t& c, std::string& key);
