/*
 * Decides which students of a class must be graded again, by comparing keys kept on disk with keys
 * made afresh. class_setting has to run first: it settles the seed, the judging and the class key
 * that graded_again_because and student_key read. For each student, recorded compares the stored
 * key with the new one, and a mark file in the student's folder overrules a matching key while
 * grading is under way. write_class stores the class's information and key, from which a later run
 * starts.
 */
#include "class/resume.h"

#include <algorithm>
#include <sstream>

#include "command_line.h"
#include "judge.h"
#include "reports/record_file.h"
#include "reports/report_kinds.h"
#include "reports/text_report.h"
#include "util/files.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace {

// The file in a student's folder while the student is being graded.
constexpr const char* grading_mark = "grading";
constexpr const char* record_file = "record.txt";

// Every file of an entry with its contents and run bit, in name order.
void hash_entry(const fs::path& entry, hash_t& h) {
  std::error_code e;
  if (!fs::is_directory(entry, e)) {
    h.add(read_file(entry.string()));
    h.add(executable(entry.string()) ? "x" : "-");
    return;
  }
  std::vector<fs::path> files;
  // Only regular files count, so an empty folder leaves the hash unchanged. With the error code
  // passed, a failing step ends the loop instead of throwing.
  for (auto it = fs::recursive_directory_iterator(entry, e);
       !e && it != fs::recursive_directory_iterator(); it.increment(e))
    if (it->is_regular_file(e)) files.push_back(it->path());
  // The iterator's order is unspecified; unsorted, an unchanged entry could get another key and be
  // graded again.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    // Relative paths keep the hash the same when the submissions are moved, while a rename inside
    // the entry changes it.
    h.add(fs::relative(f, entry).string());
    h.add(read_file(f.string()));
    h.add(executable(f.string()) ? "x" : "-");
  }
}

// The settings that decide a student's results, in words: a change of
// any of them grades a student again.
std::string settings_text(const options_t& o, double budget, const std::vector<group_t>& groups) {
  options_t shown = o;
  shown.no_corpus = false;  // a class never judges the corpus
  shown.budget = budget;
  std::string s = settings_options(shown);
  std::string points;
  for (const auto& g : groups) points += " " + g.name + "=" + points_text(g.points);
  return s + "; points" + points;
}

// The words of one settings text that the other lacks.
std::string settings_change(const std::string& before, const std::string& now) {
  // Splits at white space, so "--budget 60 --cap 5" against "--budget 90 --cap 5" gives "was: 60;
  // now: 90". A side with nothing of its own shows "-".
  auto words = [](const std::string& t) {
    std::vector<std::string> w;
    std::istringstream in(t);
    for (std::string word; in >> word;) w.push_back(word);
    return w;
  };
  const auto a = words(before), b = words(now);
  std::string was, is;
  for (const auto& word : a)
    if (std::find(b.begin(), b.end(), word) == b.end()) was += " " + word;
  for (const auto& word : b)
    if (std::find(a.begin(), a.end(), word) == a.end()) is += " " + word;
  return "was:" + (was.empty() ? std::string(" -") : was) + "; now:" + (is.empty() ? " -" : is);
}

}  // namespace

fs::path student_home(const fs::path& out, const std::string& student) {
  return out / students_folder / student;
}

bool class_setting(options_t& o, const fs::path& out, class_setting_t& c, std::string& error) {
  c.graded_before = parse_class(read_file((out / class_file_name).string()), c.before, c.old_key);
  // The seed: given, kept in a file, the class's so far, or a new secret one.
  if (o.seed_given || !o.seed_file.empty()) {
    if (!seed_of(o, c.info.seed, error)) return false;
  } else if (c.graded_before) {
    // Taking the old seed again keeps the class key equal, so finished students keep their
    // records.
    c.info.seed = c.before.seed;
  } else if (o.shards > 1) {
    // Reached only when no earlier class file could be read: a share begun before takes its seed
    // from there.
    error = "--shard needs --seed-file (or --seed), so that every share judges the same instances";
    return false;
  } else {
    c.info.seed = random_seed();
  }
  c.info.shard = o.shard;
  c.info.shards = o.shards;
  if (!prepare_judging(o, c.info.seed, c.judging, error)) return false;
  o.budget = o.budget_given ? o.budget : class_budget_seconds;
  c.info.groups = c.judging.groups;
  c.info.instances = c.judging.instances.size();
  c.info.settings = settings_text(o, o.budget, c.judging.groups);
  // The parts and their order make the key; changing either here causes every recorded student to
  // be graded again.
  c.key.add(version_text());
  c.key.add(std::to_string(c.info.seed));
  c.key.add(c.info.settings);
  // The texts themselves are hashed, so an edited case file changes the key even under the same
  // options.
  if (!o.cases_dir.empty())
    for (size_t i = 0; i < c.judging.instances.size(); ++i)
      if (c.judging.instances.id(i).origin == origin_t::file)
        c.key.add(c.judging.instances.text(i));
  return true;
}

std::string graded_again_because(const class_setting_t& c) {
  if (!c.graded_before || c.old_key == c.key.text()) return "";
  // A changed seed is named alone, even when the settings changed too.
  return c.before.seed != c.info.seed ? "another seed"
                                      : settings_change(c.before.settings, c.info.settings);
}

std::string student_key(const class_setting_t& c, const entry_t& entry) {
  hash_t h;
  h.add(entry.path.filename().string());
  hash_entry(entry.path, h);
  return c.key.text() + "-" + h.text();
}

bool key_of_class(const std::string& record_key, const std::string& class_key) {
  // 17 is the dash and the 16 characters of the entry's hash that student_key appends; it must
  // follow any change in that hash's length.
  return record_key.size() == class_key.size() + 17 &&
         record_key.compare(0, class_key.size() + 1, class_key + "-") == 0;
}

bool read_record(const fs::path& home, student_record_t& r) {
  std::string error;
  std::error_code e;
  return fs::exists(home / record_file, e) &&
         parse_record(read_file((home / record_file).string()), r, error);
}

bool recorded(const fs::path& home, const std::string& key, student_record_t& r) {
  std::error_code e;
  // r is filled before the key is compared, so after false it may hold an outdated record.
  return read_record(home, r) && r.key == key && !fs::exists(home / grading_mark, e);
}

bool write_record(const fs::path& home, const student_record_t& r, std::string& error) {
  if (replace_file((home / record_file).string(), record_text(r), error)) return true;
  error = (home / record_file).string() + ": cannot be written";
  return false;
}

void mark_grading(const fs::path& home) {
  std::string error;
  write_file((home / grading_mark).string(), "", error);
}

void unmark_grading(const fs::path& home) {
  std::error_code e;
  // To be called after write_record, since recorded refuses the folder while the mark stands. A
  // missing mark is no error.
  fs::remove(home / grading_mark, e);
}

bool out_is_the_judges(const options_t& o, const fs::path& out, const std::vector<entry_t>& entries,
                       std::string& error) {
  std::error_code e;
  // DIR/STUDENT is the judge's own: never a submission, never a folder of something else.
  const fs::path subs = fs::canonical(o.class_dir, e);
  // The closing slashes make "/a/subs" refuse itself and "/a/subs/x" but not "/a/subs2". The
  // comparison is of text, so out must come in canonical form too.
  const std::string out_text = out.string() + "/", subs_text = subs.string() + "/";
  if (out_text.rfind(subs_text, 0) == 0) {
    error = "--out " + o.out_dir + " must not lie inside --class " + o.class_dir;
    return false;
  }
  for (const auto& entry : entries) {
    const fs::path home = student_home(out, entry.student);
    // symlink_status does not follow links, so a link is refused even when it leads to a folder. A
    // mark without a record is accepted: a first grading cut short leaves just that.
    const auto kind = fs::symlink_status(home, e).type();
    if (kind != fs::file_type::not_found &&
        (kind != fs::file_type::directory ||
         (!fs::exists(home / record_file, e) && !fs::exists(home / grading_mark, e)))) {
      error = one_line(home.string(), 600) + " is there and is not a graded student's folder";
      return false;
    }
  }
  return true;
}

bool write_class(const fs::path& out, const class_info_t& info, const std::string& key,
                 std::vector<student_record_t> records, std::string& error) {
  std::sort(
      records.begin(), records.end(),
      [](const student_record_t& a, const student_record_t& b) { return a.student < b.student; });
  if (!write_class_files(out.string(), info, records, error)) return false;
  // Replaced last, so that a failure in the other files leaves the earlier class file in place.
  if (replace_file((out / class_file_name).string(), class_text(info, key), error)) return true;
  error = (out / class_file_name).string() + ": cannot be written";
  return false;
}
