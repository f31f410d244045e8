#include "class/merge.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "class/resume.h"
#include "judge.h"
#include "util/files.h"

namespace fs = std::filesystem;

namespace {

// The share in o.merge_dirs[i], its students' folders copied into out and
// their records added; the first share's record into info and key, which
// every other share must match. False with the reason.
bool merge_share(const options_t& o, size_t i, const fs::path& out, class_info_t& info,
                 std::string& key, std::map<int, std::string>& shares,
                 std::vector<student_record_t>& records, std::string& error) {
  std::error_code e;
  const fs::path dir = fs::absolute(o.merge_dirs[i], e).lexically_normal();
  class_info_t c;
  std::string k;
  auto fail = [&](const std::string& why) {
    error = why;
    return false;
  };
  if (!parse_class(read_file((dir / "class.txt").string()), c, k))
    return fail(o.merge_dirs[i] + ": no class.txt of a graded class there");
  if (i == 0) {
    info = c;
    key = k;
  } else if (k != key) {
    return fail(o.merge_dirs[i] + ": graded with other settings or another seed than " +
                o.merge_dirs[0]);
  }
  if (c.shards != info.shards)
    return fail(o.merge_dirs[i] + ": a share of " + std::to_string(c.shards) + " where " +
                o.merge_dirs[0] + " is a share of " + std::to_string(info.shards));
  if (c.shards > 1 && !shares.emplace(c.shard, o.merge_dirs[i]).second)
    return fail(o.merge_dirs[i] + " and " + shares[c.shard] + " are both share " +
                std::to_string(c.shard));
  std::vector<fs::path> students;
  for (const auto& f : fs::directory_iterator(dir, e))
    if (f.is_directory()) students.push_back(f.path());
  std::sort(students.begin(), students.end());
  for (const auto& s : students) {
    student_record_t r;
    if (!read_record(s, r)) continue;
    for (const auto& have : records)
      if (have.student == r.student) return fail(r.student + " is graded in two shares");
    if (dir != out) {
      fs::remove_all(out / s.filename(), e);
      fs::copy(s, out / s.filename(), fs::copy_options::recursive | fs::copy_options::copy_symlinks,
               e);
      if (e) return fail((out / s.filename()).string() + ": " + e.message());
    }
    records.push_back(r);
  }
  return true;
}

}  // namespace

int run_merge(const options_t& o) {
  std::error_code e;
  const fs::path out = fs::absolute(o.out_dir, e).lexically_normal();
  // A merge refused leaves no folder that it made.
  const bool made = !fs::exists(out, e);
  auto refuse = [&](const std::string& error) {
    if (made) fs::remove_all(out, e);
    return setup_error(error);
  };
  std::string key, error;
  if (!make_folder(o.out_dir, error)) return refuse("--out " + error);
  class_info_t info;
  std::vector<student_record_t> records;
  std::map<int, std::string> shares;  // K -> its folder
  for (size_t i = 0; i < o.merge_dirs.size(); ++i)
    if (!merge_share(o, i, out, info, key, shares, records, error)) return refuse(error);
  // The shares must make a whole class.
  std::string missing;
  for (int k = 1; k <= info.shards; ++k)
    if (!shares.count(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
  if (!missing.empty())
    return refuse("the shares do not make the whole class: share" +
                  std::string(missing.find(',') == std::string::npos ? " " : "s ") + missing +
                  " of " + std::to_string(info.shards) + " missing");
  info.shard = info.shards = 0;
  if (!write_class(out, info, key, records, error)) return setup_error(error);
  printf("%zu submission%s from %zu share%s; %s/gradebook.csv, %s/report.html\n", records.size(),
         records.size() == 1 ? "" : "s", o.merge_dirs.size(), o.merge_dirs.size() == 1 ? "" : "s",
         o.out_dir.c_str(), o.out_dir.c_str());
  return 0;
}
