#include "class.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "judge.h"
#include "reports/class_info.h"
#include "reports/gradebook.h"
#include "reports/student_record.h"
#include "reports/html_report.h"
#include "reports/junit_report.h"
#include "reports/platform_results.h"
#include "reports/report_kinds.h"
#include "reports/shell_quote.h"
#include "reports/text_report.h"
#include "running/build.h"
#include "running/isolation.h"
#include "running/program_path.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/messages.h"

namespace fs = std::filesystem;

namespace {

// A build's limits.
constexpr double build_seconds = 60;
constexpr size_t build_output_bytes = 64 << 10;
constexpr uint64_t build_tmp_bytes = uint64_t{512} << 20;
// Lines of the build's output in the feedback.
constexpr size_t build_lines = 20;
// The file in DIR/STUDENT while the student is being graded.
constexpr const char* grading_mark = "grading";

// One of the class's files, written whole; a failure is said without the
// system's words.
bool write_class_file(const fs::path& path, const std::string& text, std::string& error) {
  if (write_file(path.string(), text, error)) return true;
  error = path.string() + ": cannot be written";
  return false;
}

// FNV-1a, 64 bits.
struct hash_t {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    h = (h ^ 0xff) * 0x100000001b3ull;  // ends the word
  }
  std::string text() const {
    char b[20];
    snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
  }
};

// Every file of an entry with its contents and run bit, in name order.
void hash_entry(const fs::path& entry, hash_t& h) {
  std::error_code e;
  if (!fs::is_directory(entry, e)) {
    h.add(read_file(entry.string()));
    h.add(executable(entry.string()) ? "x" : "-");
    return;
  }
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(entry, e);
       !e && it != fs::recursive_directory_iterator(); it.increment(e))
    if (it->is_regular_file(e)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    h.add(fs::relative(f, entry).string());
    h.add(read_file(f.string()));
    h.add(executable(f.string()) ? "x" : "-");
  }
}

// Every `prefix` taken out of what the program wrote and of the texts made
// from it.
void without_prefix(results_t& r, const std::string& prefix) {
  std::vector<std::string*> texts = {&r.every_input_text, &r.error};
  for (auto& f : r.failures)
    for (judged_t* j : {&f.judged, &f.shrunk_judged})
      texts.insert(texts.end(), {&j->run.outcome.out, &j->run.outcome.err});
  for (std::string* text : texts)
    for (size_t at; (at = text->find(prefix)) != std::string::npos;) text->erase(at, prefix.size());
}

fs::path home_of(const fs::path& build_dir) { return build_dir.parent_path(); }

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

// The judge could not judge a student (its runner or reference failed).
struct judge_failure_t : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct entry_t {
  std::string student;
  fs::path path;
  bool directory = false;
};

// The first line of the build's output that speaks of an error, or its first line.
std::string error_line(const std::string& output) {
  std::istringstream in(output);
  std::string first;
  for (std::string l; std::getline(in, l);) {
    if (first.empty()) first = l;
    if (l.find("error") != std::string::npos) return l;
  }
  return first;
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

// Writes gradebook.csv, report.html and class.txt into out from the records.
bool write_class(const fs::path& out, const class_info_t& info, const std::string& key,
                 std::vector<student_record_t> records, std::string& error) {
  std::sort(
      records.begin(), records.end(),
      [](const student_record_t& a, const student_record_t& b) { return a.student < b.student; });
  return write_class_files(out.string(), info, records, error) &&
         write_class_file(out / "class.txt", class_text(info, key), error);
}

bool read_record(const fs::path& dir, student_record_t& r) {
  std::string error;
  std::error_code e;
  return fs::exists(dir / "record.txt", e) &&
         parse_record(read_file((dir / "record.txt").string()), r, error);
}

class grader_t {
 public:
  grader_t(const options_t& o, const judging_t& judging, const fs::path& out, double budget,
           const sandbox_setup_t& build_sandbox)
      : o_(o), judging_(judging), out_(out), budget_(budget), sandbox_(build_sandbox) {}

  // Grades one entry into out/STUDENT; its record.
  student_record_t grade(const entry_t& entry, const std::string& key) {
    const double start = now();
    const fs::path home = out_ / entry.student, dir = home / "build";
    std::error_code e;
    fs::remove_all(home, e);
    fs::create_directories(dir, e);
    // Until its record is written, the folder is one being graded: a run
    // cut short (Ctrl-C, a signal) grades it again.
    std::string error;
    write_class_file(home / grading_mark, "", error);
    std::string single;
    if (entry.directory) {
      fs::copy(entry.path, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, e);
      if (!e) lift_single_folder(dir);
    } else {
      single = (dir / entry.path.filename()).string();
      fs::copy(entry.path, single, fs::copy_options::copy_symlinks, e);
    }
    student_record_t rec;
    results_t r;
    if (e) {
      rec = not_graded(entry.student, status_not_runnable,
                       "cannot copy the submission: " + e.message(), r);
    } else {
      rec = build_and_judge(entry.student, dir, single, r);
    }
    rec.key = key;
    rec.seconds = now() - start;
    write_student(home, rec, r);
    fs::remove(home / grading_mark, e);
    return rec;
  }

 private:
  // A row for a submission that was not judged, and the results that its
  // platform files show.
  student_record_t not_graded(const std::string& student, const char* status,
                              const std::string& message, results_t& r) {
    r.error = message;
    r.seed = judging_.seed;
    r.reveal = o_.reveal;
    r.groups = score_groups(judging_.groups, judging_.group_of,
                            std::vector<instance_score_t>(judging_.group_of.size()), false);
    r.skipped = judging_.instances.size();
    student_record_t record = record_of(r, student);
    record.status = status;
    record.message = message;
    record.diagnosis = status == std::string(status_build_error)
                           ? "the build failed: " + error_line(message)
                           : first_lines(message, 1);
    if (!record.diagnosis.empty() && record.diagnosis.back() == '\n') record.diagnosis.pop_back();
    return record;
  }

  // Runs the plan's build in the sandbox; where it makes the program, finds
  // it. False with the record of a submission that was not judged.
  bool build(const std::string& student, const fs::path& dir, build_plan_t& plan, results_t& r,
             student_record_t& failed) {
    const auto before = executable_files(dir.string());
    build_result_t b =
        run_build(sandbox_, dir.string(), plan.build, build_seconds, build_output_bytes);
    if (!b.ok) {
      std::string what = b.timed_out ? "stopped after " + points_text(build_seconds) + " s"
                                     : "status " + std::to_string(b.status);
      std::string command;
      for (const auto& w : plan.build) command += (command.empty() ? "" : " ") + shell_quote(w);
      std::string advice;
      if (b.output.find("multiple definition of `main'") != std::string::npos ||
          b.output.find("multiple definition of 'main'") != std::string::npos)
        advice = "two sources define main: submit one program, or give --build CMD\n";
      failed = not_graded(
          student, status_build_error,
          advice + command + " failed (" + what + "):\n" + first_lines(b.output, build_lines), r);
      if (!advice.empty())
        failed.diagnosis = "the build failed: " + advice.substr(0, advice.size() - 1);
      return false;
    }
    if (plan.find_made_program) {
      plan.program = made_program(dir.string(), before);
      if (plan.program.empty()) {
        failed = not_graded(student, status_not_runnable,
                            "the build made no executable file: the Makefile must make the "
                            "program (or give --run CMD)",
                            r);
        return false;
      }
    }
    return true;
  }

  student_record_t build_and_judge(const std::string& student, const fs::path& dir,
                                   const std::string& single, results_t& r) {
    build_plan_t plan = guess_build(dir.string(), single, o_.build_command, o_.run_command);
    if (!plan.not_runnable.empty())
      return not_graded(student, status_not_runnable, plan.not_runnable, r);
    student_record_t failed;
    if (!plan.build.empty() && !build(student, dir, plan, r, failed)) return failed;
    const std::string outside = leaves_folder(plan, dir.string());
    if (!outside.empty())
      return not_graded(student, status_not_runnable,
                        outside.substr(dir.string().size() + 1) + " leads out of the submission",
                        r);
    options_t so = o_;
    so.program = plan.program;
    so.args = plan.args;
    so.budget = budget_;
    so.reports = report_paths_t{};
    // The runs see the student's build folder read-only with the program,
    // so that it finds the files beside it (a Python module it imports).
    so.program_dir = dir.string();
    if (!judge_program(so, judging_, r)) {
      // The judge's own failure is no grade: the class stops, and the
      // student is graded again when it is resumed.
      if (r.judge_fault) throw judge_failure_t(r.error);
      return not_graded(student, status_not_runnable, r.error, r);
    }
    // The teacher's record replays from anywhere: absolute paths in its
    // commands, but what the program wrote reads the same wherever DIR
    // is. The student's files name the program as the student knows it.
    without_prefix(r, out_.string() + "/");
    results_t mine = r;
    const std::string prefix = dir.string() + "/";
    auto own = [&](std::string& w) {
      if (w.rfind(prefix, 0) == 0) w = w.substr(prefix.size());
      if (w == dir.string()) w = ".";
    };
    for (auto& a : mine.args) own(a);
    if (mine.program.rfind(prefix, 0) == 0)
      mine.program = "./" + mine.program.substr(prefix.size());
    mine.replay_prefix = "tamrilo8-hw12k-judge" + replay_options(so);
    without_prefix(mine, home_of(dir).filename().string() + "/build/");
    student_record_t rec = record_of(r, student);
    r = mine;
    return rec;
  }

  // Makes DIR/STUDENT/replay.sh, which judges the first failure again from
  // any working directory: status 1 while it fails.
  void write_replay(const fs::path& home, const student_record_t& rec) {
    std::error_code e;
    if (rec.failures.empty()) return fs::remove(home / "replay.sh", e), void();
    std::string error;
    write_class_file(home / "replay.sh",
                     "#!/bin/sh\n# " + rec.student + ": " + rec.failures[0].verdict + " on " +
                         rec.failures[0].label + "\nexec " + rec.failures[0].replay + "\n",
                     error);
    chmod((home / "replay.sh").c_str(), 0755);
  }

  void write_student(const fs::path& home, const student_record_t& rec, const results_t& r) {
    write_replay(home, rec);
    std::string error;
    const student_view_t view{r, rec, judging_.instances.corpus_cases, judging_.instances.files};
    if (!write_student_files(home.string(), view, error) ||
        !write_class_file(home / "record.txt", record_text(rec), error))
      print_error(error);
  }

  const options_t& o_;
  const judging_t& judging_;
  fs::path out_;
  double budget_;
  sandbox_setup_t sandbox_;
};

}  // namespace

std::string student_name(const std::string& entry, bool is_directory) {
  if (is_directory) return entry;
  size_t dot = entry.rfind('.');
  return dot == std::string::npos || dot == 0 ? entry : entry.substr(0, dot);
}

bool in_shard(const std::string& student, int k, int n) {
  hash_t h;
  h.add(student);
  return n <= 1 || static_cast<int>(h.h % static_cast<uint64_t>(n)) == k - 1;
}

namespace {

// The words of one settings text that the other lacks, for the message
// that says why every student is graded again.
std::string settings_change(const std::string& before, const std::string& now) {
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

// The judge's own file, for replay commands that work from anywhere.
std::string own_path(const std::string& invoked_as) {
  const std::string self = real_path("/proc/self/exe");
  return self.empty() ? invoked_as : self;
}

// The entries of SUBMISSIONS, one per student, in name order; false with
// the reason when there are none, when two are one student's, or when
// DIR (out) is no place for the students' folders.
bool class_entries(const options_t& o, const fs::path& out, std::vector<entry_t>& entries,
                   std::string& error) {
  std::error_code e;
  const fs::path submissions = o.class_dir;
  for (const auto& f : fs::directory_iterator(submissions, e)) {
    const std::string name = f.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    const bool directory = f.is_directory(e);
    entries.push_back({student_name(name, directory), fs::absolute(f.path()), directory});
  }
  if (entries.empty()) {
    error = o.class_dir + ": no submissions there (one entry per student)";
    return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const entry_t& a, const entry_t& b) { return a.path < b.path; });
  // Two entries for one name would share one folder of DIR.
  std::map<std::string, fs::path> names;
  for (const auto& entry : entries) {
    auto [at, added] = names.emplace(entry.student, entry.path);
    if (!added) {
      error = o.class_dir + ": two entries for " + entry.student + ": " +
              at->second.filename().string() + " and " + entry.path.filename().string() +
              " (rename one)";
      return false;
    }
  }
  // DIR/STUDENT is the judge's own: never a submission, never a folder of something else.
  const fs::path subs = fs::canonical(submissions, e);
  const std::string out_text = out.string() + "/", subs_text = subs.string() + "/";
  if (out_text.rfind(subs_text, 0) == 0) {
    error = "--out " + o.out_dir + " must not lie inside --class " + o.class_dir;
    return false;
  }
  for (const auto& entry : entries)
    if (fs::exists(out / entry.student, e) && !fs::exists(out / entry.student / "record.txt", e) &&
        !fs::exists(out / entry.student / grading_mark, e)) {
      error = (out / entry.student).string() + " is there and is not a graded student's folder";
      return false;
    }
  return true;
}

// What every student of a class is judged with: the seed, the instances
// and groups, the settings and their key; and what DIR held before.
struct class_setting_t {
  class_info_t info;
  judging_t judging;
  hash_t key;  // of the version, the seed, the settings and the case files
  bool graded_before = false;
  class_info_t before;
  std::string old_key;
};

// One seed for the class (given, or the one it was graded with so far),
// its instances and its settings; o.budget becomes the class's. False
// with the reason.
bool class_setting(options_t& o, const fs::path& out, class_setting_t& c, std::string& error) {
  c.graded_before = parse_class(read_file((out / "class.txt").string()), c.before, c.old_key);
  c.info.seed = o.seed_given ? o.seed : c.graded_before ? c.before.seed : 0;
  if (!o.seed_given && !c.graded_before) {
    if (o.shards > 1) {
      error = "--shard needs --seed, so that every share judges the same instances";
      return false;
    }
    c.info.seed = clock_seed();
  }
  c.info.shard = o.shard;
  c.info.shards = o.shards;
  if (!prepare_judging(o, c.info.seed, c.judging, error)) return false;
  o.budget = o.budget_given ? o.budget : class_budget_seconds;
  c.info.groups = c.judging.groups;
  c.info.settings = settings_text(o, o.budget, c.judging.groups);
  c.key.add(version_text());
  c.key.add(std::to_string(c.info.seed));
  c.key.add(c.info.settings);
  if (!o.cases_dir.empty())
    for (size_t i = 0; i < c.judging.instances.size(); ++i)
      if (c.judging.instances.id(i).origin == origin_t::file)
        c.key.add(c.judging.instances.text(i));
  return true;
}

// The lines that open the grading of a class; `share` students are graded.
void print_class_start(const options_t& o, const class_setting_t& c, size_t share) {
  printf(
      "grading %zu submissions of %s%s\n", share, o.class_dir.c_str(),
      o.shards > 1
          ? (" (share " + std::to_string(o.shard) + " of " + std::to_string(o.shards) + ")").c_str()
          : "");
  printf("seed %llu; %s\n", static_cast<unsigned long long>(c.info.seed), c.info.settings.c_str());
  if (c.graded_before && c.old_key != c.key.text())
    printf("graded before with other settings, so every student is graded again (%s)\n",
           c.before.seed != c.info.seed
               ? ("seed was " + std::to_string(c.before.seed)).c_str()
               : settings_change(c.before.settings, c.info.settings).c_str());
  fflush(stdout);
}

// Grades every entry of this share (a student recorded with the same key
// is not graded again), writing the class's files after each; the exit
// status.
int grade_entries(const options_t& o, const fs::path& out, const std::vector<entry_t>& entries,
                  const class_setting_t& c, const sandbox_setup_t& sandbox, size_t share) {
  grader_t grader(o, c.judging, out, o.budget, sandbox);
  std::vector<student_record_t> records;
  const double start = now();
  size_t done = 0, resumed = 0;
  std::error_code e;
  std::string error;
  for (const auto& entry : entries) {
    if (!in_shard(entry.student, o.shard, o.shards)) continue;
    hash_t h = c.key;
    h.add(entry.path.filename().string());
    hash_entry(entry.path, h);
    student_record_t rec;
    if (read_record(out / entry.student, rec) && rec.key == h.text() &&
        !fs::exists(out / entry.student / grading_mark, e)) {
      ++resumed;
      printf("[%zu/%zu] %s: graded before, %s\n", ++done, share, entry.student.c_str(),
             rec.status == status_graded || rec.status == status_incomplete
                 ? (points_text(rec.score) + " of " + points_text(rec.max_score)).c_str()
                 : rec.status.c_str());
    } else {
      try {
        rec = grader.grade(entry, h.text());
      } catch (const judge_failure_t& f) {
        return setup_error("grading " + entry.student + ": " + f.what() +
                           " (run the same command again to go on)");
      }
      printf("[%zu/%zu] %s: %s, %s of %s, %.1f s%s%s\n", ++done, share, entry.student.c_str(),
             rec.status.c_str(), points_text(rec.score).c_str(), points_text(rec.max_score).c_str(),
             rec.seconds, rec.diagnosis.empty() ? "" : ": ", rec.diagnosis.c_str());
    }
    fflush(stdout);
    records.push_back(rec);
    // The class's files after every student: a run cut short leaves them.
    if (!write_class(out, c.info, c.key.text(), records, error)) return setup_error(error);
  }
  printf("%zu submission%s in %.1f s (%zu graded before); %s/gradebook.csv, %s/report.html\n",
         records.size(), records.size() == 1 ? "" : "s", now() - start, resumed, o.out_dir.c_str(),
         o.out_dir.c_str());
  return 0;
}

// At the user level nothing of the grader's may be open to the runs'
// user: the class's files are made the judge's alone from here on, and
// what is there already (the output, the submissions) is checked.
bool keep_class_private(const options_t& o, const sandbox_setup_t& sandbox, std::string& error) {
  umask(077);
  worker_setup_t runs;
  runs.run_uid = sandbox.build_uid;
  runs.sandbox.bind_dirs = sandbox.bind_dirs;
  runs.private_paths = {o.out_dir, o.class_dir};
  return keep_from_runs(runs, error);
}

}  // namespace

int run_class(const options_t& given) {
  // A class is judged on the graded set alone, the same for everyone.
  options_t o = given;
  o.count = 0;
  o.no_corpus = true;
  o.invoked_as = own_path(given.invoked_as);
  std::error_code e;
  if (!fs::is_directory(o.class_dir, e)) return setup_error(o.class_dir + ": not a folder");
  sandbox_setup_t sandbox;
  std::string why_not;
  if (!choose_build_isolation(o.sandbox, o.bind_dirs, o.run_uid ? o.run_uid : default_run_uid,
                              build_tmp_bytes, sandbox, why_not))
    return setup_error(why_not);
  if (sandbox.kind == sandbox_kind_t::user && !keep_class_private(o, sandbox, why_not))
    return setup_error(why_not);
  fs::create_directories(o.out_dir, e);
  const fs::path out = fs::absolute(o.out_dir, e).lexically_normal();
  if (e || !fs::is_directory(out)) return setup_error(o.out_dir + ": cannot make the folder");
  std::vector<entry_t> entries;
  std::string error;
  if (!class_entries(o, out, entries, error)) return setup_error(error);
  class_setting_t setting;
  if (!class_setting(o, out, setting, error)) return setup_error(error);
  size_t share = 0;
  for (const auto& entry : entries) share += in_shard(entry.student, o.shard, o.shards);
  print_class_start(o, setting, share);
  return grade_entries(o, out, entries, setting, sandbox, share);
}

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
  fs::create_directories(o.out_dir, e);
  const fs::path out = fs::absolute(o.out_dir, e).lexically_normal();
  if (e || !fs::is_directory(out)) return setup_error(o.out_dir + ": cannot make the folder");
  class_info_t info;
  std::string key, error;
  std::vector<student_record_t> records;
  std::map<int, std::string> shares;  // K -> its folder
  for (size_t i = 0; i < o.merge_dirs.size(); ++i)
    if (!merge_share(o, i, out, info, key, shares, records, error)) return setup_error(error);
  // The shares must make a whole class.
  std::string missing;
  for (int k = 1; k <= info.shards; ++k)
    if (!shares.count(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k);
  if (!missing.empty())
    return setup_error("the shares do not make the whole class: share" +
                       std::string(missing.find(',') == std::string::npos ? " " : "s ") + missing +
                       " of " + std::to_string(info.shards) + " missing");
  info.shard = info.shards = 0;
  if (!write_class(out, info, key, records, error)) return setup_error(error);
  printf("%zu submission%s from %zu share%s; %s/gradebook.csv, %s/report.html\n", records.size(),
         records.size() == 1 ? "" : "s", o.merge_dirs.size(), o.merge_dirs.size() == 1 ? "" : "s",
         o.out_dir.c_str(), o.out_dir.c_str());
  return 0;
}
