// For the tests that grade classes: where the judge and the programs are,
// and files read and written whole.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace class_tests {

const std::string judge_path = JUDGE_PROGRAM;
const std::string programs_dir = JUDGE_TEST_PROGRAM_DIR;
const std::string solutions_dir = JUDGE_SOLUTIONS_DIR;

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void put(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

}  // namespace class_tests
