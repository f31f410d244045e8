/*
 * Supplies named test inputs from a table linked into the program or from the `.in` files of a
 * directory, sorting both so that the order never depends on the table or on readdir.
 */
#include "instances/corpus.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<case_t> builtin_cases() {
  std::vector<case_t> cases;
  for (size_t i = 0; i < embedded_case_count; ++i) {
    const embedded_case_t& e = embedded_cases[i];
    cases.push_back({e.name, std::string(reinterpret_cast<const char*>(e.bytes), e.size)});
  }
  std::sort(cases.begin(), cases.end(),
            [](const case_t& a, const case_t& b) { return a.name < b.name; });
  return cases;
}

namespace {

bool read_file(const std::string& path, std::string& text) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  text.clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, and
  // must run before fclose.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace

// Appends to `cases`; on failure, those already read stay there.
bool load_cases(const std::string& dir, std::vector<case_t>& cases, std::string& error) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    error = dir + ": " + strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The size test leaves out a file named just `.in`, whose case name would be empty.
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".in") == 0) names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    case_t c{n.substr(0, n.size() - 3), {}};
    if (!read_file(dir + "/" + n, c.text)) {
      error = dir + "/" + n + ": " + strerror(errno);
      return false;
    }
    cases.push_back(c);
  }
  return true;
}
