#include "class/entries.h"

#include <algorithm>
#include <map>

#include "util/hash.h"

namespace fs = std::filesystem;

namespace {

// A submission whose only content is one folder (an archive unpacked with
// its folder, say) is that folder's content.
void lift_single_folder(const fs::path& dir) {
  std::error_code e;
  std::vector<fs::path> names;
  for (const auto& f : fs::directory_iterator(dir, e))
    if (f.path().filename().string()[0] != '.') names.push_back(f.path());
  if (names.size() != 1 || !fs::is_directory(fs::symlink_status(names[0], e))) return;
  const fs::path inner = dir / ".lifted";
  fs::rename(names[0], inner, e);
  for (const auto& f : fs::directory_iterator(inner, e))
    fs::rename(f.path(), dir / f.path().filename(), e);
  fs::remove_all(inner, e);
}

}  // namespace

std::string student_name(const std::string& entry, bool is_directory) {
  if (is_directory) return entry;
  size_t dot = entry.rfind('.');
  return dot == std::string::npos || dot == 0 ? entry : entry.substr(0, dot);
}

bool in_shard(const std::string& student, int k, int n) {
  hash_t h;
  h.add(student);
  return n <= 1 || static_cast<int>(h.mixed() % static_cast<uint64_t>(n)) == k - 1;
}

bool class_entries(const std::string& submissions, std::vector<entry_t>& entries,
                   std::string& error) {
  std::error_code e;
  for (const auto& f : fs::directory_iterator(submissions, e)) {
    const std::string name = f.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    const bool directory = f.is_directory(e);
    entries.push_back({student_name(name, directory), fs::absolute(f.path()), directory});
  }
  if (entries.empty()) {
    error = submissions + ": no submissions there (one entry per student)";
    return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const entry_t& a, const entry_t& b) { return a.path < b.path; });
  // Two entries for one name would share one folder of DIR.
  std::map<std::string, fs::path> names;
  for (const auto& entry : entries) {
    auto [at, added] = names.emplace(entry.student, entry.path);
    if (!added) {
      error = submissions + ": two entries for " + entry.student + ": " +
              at->second.filename().string() + " and " + entry.path.filename().string() +
              " (rename one)";
      return false;
    }
  }
  return true;
}

bool copy_entry(const entry_t& entry, const fs::path& dir, std::string& single,
                std::string& error) {
  std::error_code e;
  single.clear();
  if (entry.directory) {
    fs::copy(entry.path, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, e);
    if (!e) lift_single_folder(dir);
  } else {
    single = (dir / entry.path.filename()).string();
    fs::copy(entry.path, single, fs::copy_options::copy_symlinks, e);
  }
  if (e) error = e.message();
  return !e;
}
