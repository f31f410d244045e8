/*
 * Turns a folder of submissions into a sorted list of entries, one per student, and copies an
 * entry to where it is built. A folder is walked once to count the links to its files and again to
 * copy, each item passing why_left_out first. What is refused is reported in left_out and the
 * copying goes on. The target folder must exist before copy_entry is called.
 */
#include "class/entries.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "running/sweep.h"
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
  // Judged without following links, so a lone symbolic link to a folder is not lifted.
  if (names.size() != 1 || !fs::is_directory(fs::symlink_status(names[0], e))) return;
  // The folder is renamed first because it may hold an item of its own name: with hw/hw, moving
  // the inner hw up would otherwise meet its parent.
  const fs::path inner = dir / ".lifted";
  fs::rename(names[0], inner, e);
  for (const auto& f : fs::directory_iterator(inner, e))
    fs::rename(f.path(), dir / f.path().filename(), e);
  fs::remove_all(inner, e);
}

}  // namespace

std::string student_name(const std::string& entry, bool is_directory) {
  if (is_directory) return entry;
  // Only the last extension goes: "ann.tar.gz" gives "ann.tar". A name whose only dot comes first
  // is kept whole.
  size_t dot = entry.rfind('.');
  return dot == std::string::npos || dot == 0 ? entry : entry.substr(0, dot);
}

bool in_shard(const std::string& student, int k, int n) {
  hash_t h;
  h.add(student);
  // The remainder runs from 0 to n - 1 and shares from 1 to n: with n = 4, a remainder of 2 falls
  // in share 3. An n of 0 or 1 means an undivided class, which takes every student.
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
  // Directory iteration has no specified order; sorting gives the same order on every run.
  std::sort(entries.begin(), entries.end(),
            [](const entry_t& a, const entry_t& b) { return a.path < b.path; });
  // Two entries for one name would share one folder of DIR.
  std::map<std::string, fs::path> names;
  for (const auto& entry : entries) {
    // A folder "ann" and a file "ann.py" both give "ann". emplace keeps the first, so the message
    // can name both entries.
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

namespace {

using links_t = std::map<std::pair<dev_t, ino_t>, nlink_t>;

// How many links to each regular file the tree at `top` holds.
links_t links_in(const fs::path& top) {
  links_t links;
  struct stat st;
  std::error_code e;
  // Counts a submission that is a single file, for which the directory walk below yields nothing.
  if (lstat(top.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++links[{st.st_dev, st.st_ino}];
  for (auto it = fs::recursive_directory_iterator(top, e); !e && it != fs::end(it); it.increment(e))
    if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++links[{st.st_dev, st.st_ino}];
  return links;
}

std::string mode_text(const struct stat& st) {
  char b[64];
  // The mask drops the file type bits: 0100640 is shown as 0640.
  snprintf(b, sizeof b, "mode %04o, owner %u", static_cast<unsigned>(st.st_mode & 07777),
           static_cast<unsigned>(st.st_uid));
  return b;
}

// Why the entry of status `st` is left out, or "".
std::string why_left_out(const struct stat& st, const links_t& links, uint32_t run_uid) {
  // A folder needs both read permission, to list it, and search permission, to reach what it
  // holds. A run_uid of 0 turns the check off.
  if (S_ISDIR(st.st_mode))
    return run_uid && !(permits(st, run_uid, 4) && permits(st, run_uid, 1))
               ? "a folder the runs' user could not read (" + mode_text(st) + ")"
               : "";
  if (S_ISLNK(st.st_mode)) return "a symbolic link (only files and folders are taken)";
  if (!S_ISREG(st.st_mode)) return "not a regular file or folder";
  const auto at = links.find({st.st_dev, st.st_ino});
  const nlink_t here = at == links.end() ? 0 : at->second;
  // A file with 3 links, 2 of them in the submission, has a name elsewhere and is refused; with
  // all 3 here it is taken.
  if (st.st_nlink > here)
    return "a hard link to a file outside the submission (" + std::to_string(st.st_nlink) +
           " links, " + std::to_string(here) + " of them here)";
  if (run_uid && !permits(st, run_uid, 4))
    return "a file the runs' user could not read (" + mode_text(st) + ")";
  return "";
}

// The folder `from`'s content, by the rules, into `to`.
bool copy_folder(const fs::path& from, const fs::path& to, uint32_t run_uid,
                 std::vector<std::string>& left_out, std::error_code& e) {
  // Counted over the whole tree beforehand, since a file's other names may come later in the walk.
  const links_t links = links_in(from);
  for (auto it = fs::recursive_directory_iterator(from, e); !e && it != fs::end(it);
       it.increment(e)) {
    struct stat st;
    const fs::path rel = it->path().lexically_relative(from);
    if (lstat(it->path().c_str(), &st) != 0) continue;
    const std::string why = why_left_out(st, links, run_uid);
    if (!why.empty()) {
      left_out.push_back(rel.string() + ": " + why);
      // Without this the walk would enter the refused folder, whose items have no parent folder in
      // the copy.
      if (S_ISDIR(st.st_mode)) it.disable_recursion_pending();
      continue;
    }
    if (S_ISDIR(st.st_mode))
      fs::create_directory(to / rel, e);
    else
      fs::copy_file(it->path(), to / rel, e);
  }
  return !e;
}

}  // namespace

bool copy_entry(const entry_t& entry, const fs::path& dir, uint32_t run_uid, std::string& single,
                std::vector<std::string>& left_out, std::string& error) {
  std::error_code e;
  single.clear();
  if (entry.directory) {
    if (copy_folder(entry.path, dir, run_uid, left_out, e)) lift_single_folder(dir);
  } else {
    struct stat st;
    const std::string why = lstat(entry.path.c_str(), &st) != 0
                                ? std::string(strerror(errno))
                                : why_left_out(st, links_in(entry.path), run_uid);
    if (why.empty()) {
      single = (dir / entry.path.filename()).string();
      fs::copy_file(entry.path, single, e);
    } else {
      // A refused single file is no failure: single stays empty, the reason is in left_out and the
      // result is still true.
      left_out.push_back(entry.path.filename().string() + ": " + why);
    }
  }
  if (e) error = e.message();
  return !e;
}
