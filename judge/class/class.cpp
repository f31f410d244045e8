#include "class/class.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "class/at_once.h"
#include "class/entries.h"
#include "class/grader.h"
#include "class/resume.h"
#include "judge.h"
#include "reports/text_report.h"
#include "running/isolation.h"
#include "running/processors.h"
#include "running/program_path.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace {

// The sandbox of the builds: its /tmp.
constexpr uint64_t build_tmp_bytes = uint64_t{512} << 20;
// At most this much of a student's name on a line of the console.
constexpr size_t console_name_bytes = 120;

// The judge's own file, for replay commands that work from anywhere.
std::string own_path(const std::string& invoked_as) {
  const std::string self = real_path("/proc/self/exe");
  return self.empty() ? invoked_as : self;
}

// The lines that open the grading of a class; `share` students are graded.
void print_class_start(const options_t& o, const class_setting_t& c, size_t share) {
  printf(
      "grading %zu submissions of %s%s\n", share, o.class_dir.c_str(),
      o.shards > 1
          ? (" (share " + std::to_string(o.shard) + " of " + std::to_string(o.shards) + ")").c_str()
          : "");
  // The seed is a secret of the teacher's: named by where it is kept, never shown.
  const std::string seed = o.seed_given           ? "given with --seed"
                           : !o.seed_file.empty() ? "from " + o.seed_file
                           : c.graded_before      ? "as graded before (" + o.out_dir + "/class.txt)"
                                                  : "new (kept in " + o.out_dir + "/class.txt)";
  printf("seed %s; %s\n", seed.c_str(), c.info.settings.c_str());
  const std::string because = graded_again_because(c);
  if (!because.empty())
    printf("graded before with other settings, so every student is graded again (%s)\n",
           because.c_str());
  fflush(stdout);
}

// The line of a student done.
void print_done(size_t done, size_t share, const student_record_t& rec, bool before) {
  const bool scored = rec.status == status_graded || rec.status == status_incomplete;
  const std::string name = one_line(rec.student, console_name_bytes);
  const std::string score = points_text(rec.score) + " of " + points_text(rec.max_score);
  if (before)
    printf("[%zu/%zu] %s: graded before, %s\n", done, share, name.c_str(),
           scored ? score.c_str() : rec.status.c_str());
  else
    printf("[%zu/%zu] %s: %s, %s, %.1f s%s%s%s\n", done, share, name.c_str(), rec.status.c_str(),
           score.c_str(), rec.seconds, rec.nondeterministic ? ", nondeterministic" : "",
           rec.diagnosis.empty() ? "" : ": ",
           one_line(rec.diagnosis, shown_diagnosis_bytes).c_str());
  fflush(stdout);
}

// Grades every entry of this share (a student recorded with the same key
// is not graded again), several at once where the workers allow
// (at_once.h), writing the class's files after each; the exit status.
int grade_entries(const options_t& o, const fs::path& out, const std::vector<entry_t>& entries,
                  const class_setting_t& c, const sandbox_setup_t& sandbox, size_t share) {
  std::vector<student_record_t> records;
  const double start = now();
  size_t done = 0;
  std::string error;
  students_t todo;
  std::vector<std::string> keys(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    todo.names.push_back(one_line(entries[k].student, console_name_bytes));
    if (!in_shard(entries[k].student, o.shard, o.shards)) continue;
    keys[k] = student_key(c, entries[k]);
    student_record_t rec;
    if (!recorded(student_home(out, entries[k].student), keys[k], rec)) {
      todo.entries.push_back(k);
      continue;
    }
    print_done(++done, share, rec, true);
    records.push_back(rec);
  }
  // A share without a student to grade is a whole share all the same: its
  // class.txt and its gradebook, for the merge.
  const size_t resumed = records.size();
  if ((resumed || todo.entries.empty()) && !write_class(out, c.info, c.key.text(), records, error))
    return setup_error(error);
  todo.instances = c.judging.instances.size();
  todo.workers = o.jobs ? o.jobs : usable_processors().count;
  todo.places = places_at_once(todo.workers, todo.entries.size());
  error = grade_at_once(
      todo,
      [&](size_t k, int workers, run_turns_t turns, std::atomic<uint64_t>& judged) {
        options_t mine = o;
        mine.jobs = workers;
        mine.run_tokens_read = turns.read_fd;
        mine.run_tokens_write = turns.write_fd;
        return grader_t(mine, c.judging, out, o.budget, sandbox)
            .grade(entries[k], keys[k], &judged);
      },
      [&](size_t k, student_record_t& rec, std::string& why) {
        if (recorded(student_home(out, entries[k].student), keys[k], rec)) return true;
        why = todo.names[k] + ": its grading wrote no record";
        return false;
      },
      [&](size_t, const student_record_t& rec, std::string& why) {
        print_done(++done, share, rec, false);
        records.push_back(rec);
        // The class's files after every student: a run cut short leaves them.
        return write_class(out, c.info, c.key.text(), records, why);
      });
  if (!error.empty())
    return setup_error("grading " + error + " (run the same command again to go on)");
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
  if (!o.seed_file.empty()) runs.private_paths.push_back(o.seed_file);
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
  // Everything is checked before DIR is made: a refusal leaves nothing.
  const fs::path out = fs::absolute(o.out_dir, e).lexically_normal();
  std::vector<entry_t> entries;
  std::string error;
  if (!class_entries(o.class_dir, entries, error) || !out_is_the_judges(o, out, entries, error))
    return setup_error(error);
  class_setting_t setting;
  if (!class_setting(o, out, setting, error)) return setup_error(error);
  sandbox_setup_t sandbox;
  if (!choose_build_isolation(o.sandbox, o.bind_dirs, o.run_uid ? o.run_uid : default_run_uid,
                              build_tmp_bytes, sandbox, error))
    return setup_error(error);
  if (sandbox.kind == sandbox_kind_t::user && !keep_class_private(o, sandbox, error))
    return setup_error(error);
  if (!make_folder(o.out_dir, error)) return setup_error("--out " + error);
  // DIR is the teacher's: its class.txt keeps the seed, replay.sh names it.
  chmod(out.c_str(), 0700);
  for (const auto& entry : entries) setting.info.students.push_back(entry.student);
  std::sort(setting.info.students.begin(), setting.info.students.end());
  size_t share = 0;
  for (const auto& entry : entries) share += in_shard(entry.student, o.shard, o.shards);
  print_class_start(o, setting, share);
  return grade_entries(o, out, entries, setting, sandbox, share);
}
