#include "class/grader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "class/resume.h"
#include "command_line.h"
#include "judge.h"
#include "reports/report_kinds.h"
#include "reports/shell_quote.h"
#include "reports/text_report.h"
#include "running/worker.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace {

// A build's limits.
constexpr double build_seconds = 60;
constexpr size_t build_output_bytes = 64 << 10;
// Lines of the build's output in the feedback.
constexpr size_t build_lines = 20;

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

// Makes replay.sh in the student's folder, which judges the first failure
// again from any working directory, replay_runs times (a program whose
// outcome changes from run to run fails on some of them): status 1 while
// any run fails. What the student named stands in its comment on one
// line, escaped, and in its command as quoted words.
constexpr int replay_runs = 20;
void write_replay(const fs::path& home, const student_record_t& rec) {
  std::error_code e;
  if (rec.failures.empty()) return fs::remove(home / "replay.sh", e), void();
  std::string error;
  const record_failure_t& f = rec.failures[0];
  const std::string comment = one_line(rec.student + ": " + f.verdict + " on " + f.label, 400);
  const std::string runs = std::to_string(replay_runs);
  if (replace_file((home / "replay.sh").string(),
                   "#!/bin/sh\n# " + comment + ", judged " + runs + " times\ni=0\nwhile [ $i -lt " +
                       runs + " ]; do\n  " + f.replay + " || exit\n  i=$((i + 1))\ndone\n",
                   error))
    chmod((home / "replay.sh").c_str(), 0700);
}

}  // namespace

student_record_t grader_t::grade(const entry_t& entry, const std::string& key,
                                 std::atomic<uint64_t>* judged) {
  const double start = now();
  const fs::path home = student_home(out_, entry.student), dir = home / "build";
  std::error_code e;
  fs::remove_all(home, e);
  fs::create_directories(dir, e);
  // Until its record is written, the folder is one being graded: a run
  // cut short (Ctrl-C, a signal) grades it again.
  mark_grading(home);
  std::string single, error;
  student_record_t rec;
  results_t r;
  // As root, what the runs' user could not read where it lies is not
  // the student's to hand in.
  const uint32_t reader =
      geteuid() == 0 ? (sandbox_.build_uid ? sandbox_.build_uid : default_run_uid) : 0;
  std::vector<std::string> left_out;
  notes_.clear();
  if (!copy_entry(entry, dir, reader, single, left_out, error)) {
    rec = not_graded(entry.student, status_not_runnable, "cannot copy the submission: " + error, r);
  } else {
    for (const auto& l : left_out) notes_ += "left out of the submission: " + l + "\n";
    rec = build_and_judge(entry.student, dir, single, r, judged);
    if (!notes_.empty() && rec.message.find(notes_) == std::string::npos)
      rec.message = notes_ + rec.message;
    // The student is told too, in the summary that opens the feedback.
    if (!notes_.empty() && rec.summary.find(notes_) == std::string::npos)
      rec.summary = excerpt(notes_, record_text_lines, record_message_bytes) + rec.summary;
  }
  rec.key = key;
  rec.seconds = now() - start;
  write_student(home, rec);
  unmark_grading(home);
  return rec;
}

// A row for a submission that was not judged, and the results that its
// platform files show.
student_record_t grader_t::not_graded(const std::string& student, const char* status,
                                      const std::string& message, results_t& r) const {
  r.error = message;
  r.seed = judging_.seed;
  r.reveal = o_.reveal;
  r.groups = score_groups(judging_.groups, judging_.group_of,
                          std::vector<instance_score_t>(judging_.group_of.size()), false);
  r.skipped = judging_.instances.size();
  student_record_t record = record_of(r, student);
  show_to_student(record, for_student(r), "");
  record.status = status;
  record.message = message;
  record.message = excerpt(message, record_text_lines, record_message_bytes);
  record.diagnosis =
      excerpt(status == std::string(status_build_error) ? "the build failed: " + error_line(message)
                                                        : first_lines(message, 1),
              1, record_diagnosis_bytes);
  if (!record.diagnosis.empty() && record.diagnosis.back() == '\n') record.diagnosis.pop_back();
  return record;
}

// Runs the plan's build in the sandbox; where it makes the program, finds
// it. False with the record of a submission that was not judged.
bool grader_t::build_program(const std::string& student, const fs::path& dir, build_plan_t& plan,
                             results_t& r, student_record_t& failed) const {
  const auto before = executable_files(dir.string());
  build_result_t b =
      run_build(sandbox_, dir.string(), plan.build, build_seconds, build_output_bytes);
  b.output = notes_ + b.output;  // what of the submission it did not get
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

student_record_t grader_t::build_and_judge(const std::string& student, const fs::path& dir,
                                           const std::string& single, results_t& r,
                                           std::atomic<uint64_t>* judged) const {
  build_plan_t plan = guess_build(dir.string(), single, o_.build_command, o_.run_command);
  if (!plan.not_runnable.empty())
    return not_graded(student, status_not_runnable, plan.not_runnable, r);
  student_record_t failed;
  if (!plan.build.empty() && !build_program(student, dir, plan, r, failed)) return failed;
  const std::string outside = leaves_folder(plan, dir.string());
  if (!outside.empty())
    return not_graded(student, status_not_runnable,
                      outside.substr(dir.string().size() + 1) + " leads out of the submission", r);
  options_t so = o_;
  so.program = plan.program;
  so.args = plan.args;
  so.budget = budget_;
  so.reports = report_paths_t{};
  // The teacher's replay lines name the seed by the class's own file.
  so.seed_file = (out_ / class_file_name).string();
  // The runs see the student's build folder read-only with the program,
  // so that it finds the files beside it (a Python module it imports).
  so.program_dir = dir.string();
  if (!judge_program(so, judging_, r, nullptr, judged)) {
    // The judge's own failure is no grade: the class stops, and the
    // student is graded again when it is resumed.
    if (r.judge_fault) throw judge_failure_t(r.error);
    return not_graded(student, status_not_runnable, r.error, r);
  }
  // The teacher's record replays from anywhere: absolute paths in its
  // commands, but what the program wrote reads the same wherever DIR
  // is. The student's files name the program as the student knows it.
  without_prefix(r, out_.string() + "/");
  results_t mine = for_student(r);
  const std::string prefix = dir.string() + "/";
  auto own = [&](std::string& w) {
    if (w.rfind(prefix, 0) == 0) w = w.substr(prefix.size());
    if (w == dir.string()) w = ".";
  };
  for (auto& a : mine.args) own(a);
  if (mine.program.rfind(prefix, 0) == 0) mine.program = "./" + mine.program.substr(prefix.size());
  without_prefix(mine, dir.lexically_relative(out_).string() + "/");
  student_record_t rec = record_of(r, student);
  show_to_student(rec, mine,
                  setting_text(mine, 0, judging_.instances.files, judging_.instances.aimed));
  return rec;
}

void grader_t::write_student(const fs::path& home, const student_record_t& rec) const {
  write_replay(home, rec);
  std::string error;
  if (!write_student_files(home.string(), rec, error) || !write_record(home, rec, error))
    print_error(error);
}
