#include "class/merge.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "class/resume.h"
#include "judge.h"
#include "reports/record_file.h"
#include "reports/report_kinds.h"
#include "util/files.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace {

// What a share's files may hold at most.
constexpr size_t max_class_bytes = size_t{16} << 20;
constexpr size_t max_record_bytes = size_t{4} << 20;

// A share as it came back: its class record and key, and its records.
struct share_t {
  std::string given;  // the folder as --merge names it
  class_info_t info;
  std::string key;
  std::vector<student_record_t> records;
};

bool fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// Equal as the records write numbers (six significant digits).
bool same_number(double a, double b) {
  return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b));
}

// A folder itself, not a link to one.
bool plain_folder(const fs::path& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the share in `given`: class.txt, then each student's folder and its
// record, refusing links and what is not the judge's. False with the reason.
bool read_share(const std::string& given, share_t& s, std::string& error) {
  s.given = given;
  const fs::path dir = fs::absolute(given).lexically_normal();
  std::string text;
  if (!plain_folder(dir)) return fail(error, given + ": not a folder");
  if (!read_regular_file((dir / class_file_name).string(), max_class_bytes, text, error) ||
      !parse_class(text, s.info, s.key)) {
    error = given + ": no class.txt of a graded class there (" + error + ")";
    return false;
  }
  const fs::path students = dir / students_folder;
  std::error_code e;
  if (!fs::exists(fs::symlink_status(students, e))) return true;  // a share of no student
  if (!plain_folder(students)) return fail(error, given + ": students: not a folder");
  std::vector<fs::path> homes;
  for (const auto& f : fs::directory_iterator(students, e)) homes.push_back(f.path());
  if (e) return fail(error, given + ": students: " + e.message());
  std::sort(homes.begin(), homes.end());
  for (const auto& home : homes) {
    const std::string name = one_line(home.filename().string(), 200);
    student_record_t r;
    if (!plain_folder(home)) return fail(error, given + ": " + name + ": not a folder");
    if (!read_regular_file((home / "record.txt").string(), max_record_bytes, text, error) ||
        !parse_record(text, r, error)) {
      error = given + ": " + name + ": no record of a graded student (" + error + ")";
      return false;
    }
    if (r.student != home.filename().string())
      return fail(error, given + ": " + name + ": the record is of another student");
    s.records.push_back(r);
  }
  return true;
}

// What a record of the class must hold: the class's key, a student of the
// class in its own share, a status of the judge's, scores and counts that
// add up. "" when it does, else what does not.
std::string record_fault(const share_t& s, const student_record_t& r) {
  const class_info_t& c = s.info;
  if (!key_of_class(r.key, s.key)) return "graded with another key than its class.txt's";
  if (std::find(c.students.begin(), c.students.end(), r.student) == c.students.end())
    return "not a student of the class (one whose entry was removed? remove its folder)";
  if (!in_shard(r.student, c.shard, c.shards)) return "a student of another share";
  const std::set<std::string> statuses = {status_graded, status_incomplete, status_build_error,
                                          status_not_runnable};
  if (!statuses.count(r.status)) return "no such status: " + one_line(r.status, 40);
  if (r.groups.size() != c.groups.size()) return "not the class's groups";
  double score = 0, max = 0;
  std::vector<std::string> failed;
  for (size_t i = 0; i < c.groups.size(); ++i) {
    const record_group_t& g = r.groups[i];
    if (g.name != c.groups[i].name ||
        !(same_number(g.max_points, c.groups[i].points) || g.max_points == 0))
      return "not the class's groups";
    const bool passed = g.passed == 1 && g.failed == 0 && g.skipped == 0 && g.instances > 0;
    if (g.passed != (passed ? 1u : 0u) || g.points != (passed ? g.max_points : 0))
      return "group " + g.name + ": points that do not follow its result";
    if (g.max_points > 0 && !passed) failed.push_back(g.name);
    score += g.points;
    max += g.max_points;
  }
  if (!same_number(r.max_score, max) || !same_number(r.score, score))
    return "a score of " + short_number(r.score) + " of " + short_number(r.max_score) +
           " where its groups give " + short_number(score) + " of " + short_number(max);
  if (r.failed_groups != failed) return "failed groups that are not its groups'";
  uint64_t judged = r.agreed;
  for (verdict_t v : class_verdicts) judged += r.counts[static_cast<size_t>(v)];
  if (judged != r.instances || r.instances + r.skipped != c.instances)
    return "counts that do not add up to the graded set's " + std::to_string(c.instances);
  if (!(r.seconds >= 0)) return "a time below 0";
  return "";
}

// Every share against the first and the class: one key and one class, each
// share once and every share there, every student of the class once, in
// its own share. False with the reason, the share named.
bool check_shares(const std::vector<share_t>& shares, std::string& error) {
  const share_t& first = shares[0];
  std::map<int, std::string> seen;
  std::set<std::string> graded;
  for (const auto& s : shares) {
    const std::string& at = s.given;
    if (s.key != first.key || s.info.seed != first.info.seed)
      return fail(error, at + ": graded with other settings or another seed than " + first.given);
    if (s.info.shards != first.info.shards || s.info.students != first.info.students)
      return fail(error, at + ": a share of another class than " + first.given);
    if (s.info.shards > 1 && !seen.emplace(s.info.shard, at).second)
      return fail(error, at + " and " + seen[s.info.shard] + " are both share " +
                             std::to_string(s.info.shard));
    for (const auto& r : s.records) {
      const std::string fault = record_fault(s, r);
      if (!fault.empty()) return fail(error, at + ": " + one_line(r.student, 200) + ": " + fault);
      if (!graded.insert(r.student).second)
        return fail(error, one_line(r.student, 200) + " is graded in two shares");
    }
  }
  std::string missing;
  for (int k = 1; k <= first.info.shards; ++k)
    if (!seen.count(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
  if (!missing.empty())
    return fail(error, "the shares do not make the whole class: share" +
                           std::string(missing.find(',') == std::string::npos ? " " : "s ") +
                           missing + " of " + std::to_string(first.info.shards) + " missing");
  for (const auto& student : first.info.students)
    if (!graded.count(student))
      return fail(error, "the shares do not make the whole class: " + one_line(student, 200) +
                             " has no record");
  return true;
}

// The record as the merge writes it: nothing of the share's own machine
// (its paths, its replay commands) kept.
student_record_t merged(student_record_t r, const share_t& s) {
  for (auto& f : r.failures)
    f.replay = "graded apart: replay it with " + s.given + "/students/.../replay.sh";
  return r;
}

// Writes each student's files, regenerated from its record, and the
// class's files into out. False with the reason.
bool write_merged(const fs::path& out, const std::vector<share_t>& shares, std::string& error) {
  std::error_code e;
  fs::create_directories(out, e);
  if (e || !plain_folder(out)) return fail(error, out.string() + ": cannot make the folder");
  chmod(out.c_str(), 0700);
  fs::remove_all(out / students_folder, e);
  std::vector<student_record_t> records;
  for (const auto& s : shares)
    for (const auto& r : s.records) {
      const student_record_t m = merged(r, s);
      const fs::path home = student_home(out, m.student);
      fs::create_directories(home, e);
      if (e || !write_student_files(home.string(), m, error) || !write_record(home, m, error))
        return fail(error, e ? home.string() + ": " + e.message() : error);
      records.push_back(m);
    }
  class_info_t info = shares[0].info;
  info.shard = info.shards = 0;
  return write_class(out, info, shares[0].key, records, error);
}

}  // namespace

int run_merge(const options_t& o) {
  const fs::path out = fs::absolute(o.out_dir).lexically_normal();
  std::vector<share_t> shares(o.merge_dirs.size());
  std::string error;
  for (size_t i = 0; i < shares.size(); ++i) {
    if (fs::absolute(o.merge_dirs[i]).lexically_normal() == out)
      return setup_error("--out " + o.out_dir + " is a share: merge into a folder of its own");
    if (!read_share(o.merge_dirs[i], shares[i], error)) return setup_error(error);
  }
  size_t students = 0;
  for (const auto& s : shares) students += s.records.size();
  if (!check_shares(shares, error) || !write_merged(out, shares, error)) return setup_error(error);
  printf("%zu submission%s from %zu share%s; %s/gradebook.csv, %s/report.html\n", students,
         students == 1 ? "" : "s", shares.size(), shares.size() == 1 ? "" : "s", o.out_dir.c_str(),
         o.out_dir.c_str());
  return 0;
}
