// Named instances: the built-in corpus of edge cases (judge/cases/NAME.in,
// built into the program, so that an installed judge needs no files) and
// a teacher's own instance files (--cases DIR). Expected outputs are never
// stored: the reference gives them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct case_t {
  std::string name;  // the file name without ".in"
  std::string text;
};

// The built-in corpus, in the order of the names.
std::vector<case_t> builtin_cases();

// Every NAME.in in `dir`, in the order of the names; false with the reason
// when the directory or a file cannot be read.
bool load_cases(const std::string& dir, std::vector<case_t>& cases, std::string& error);

// The table that the build generates from judge/cases/.
struct embedded_case_t {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};
extern const embedded_case_t embedded_cases[];
extern const size_t embedded_case_count;
