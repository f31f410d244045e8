// Several students graded at once: each student in a process of its own
// (a child of the judge's, ended with it), as many at once as the workers
// allow; the judge itself writes the class's files as each child ends.
// The runs of all of them together never outnumber the workers: each run
// takes its turn from one pipe that holds a byte per worker, so that a
// student in a stretch of few runs (its build, a run confirmed alone,
// its shrinking) leaves the others its turns. A grade depends only on the
// program, the seed and the settings, never on the students beside it:
// each child is a judging of its own, as two judges side by side are
// (its runs' user numbers and control groups its own), and its workers
// change nothing but its seconds. While a student is graded, its child
// prints a progress line every progress_seconds: the instances done of
// the set.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reports/student_record.h"

// One student needs this many workers at most: beyond it, its serial
// stretches (its build, the runs confirmed alone, the shrinking) leave
// them idle, and another student is better graded beside it.
constexpr int workers_per_student = 2;
// The progress line's interval: a display matter (no test depends on it).
constexpr double progress_seconds = 5;

// How many students are graded at once, with `workers` in all and
// `students` to grade: one for every workers_per_student workers, and
// the workers of each (of its own pool; their runs take turns among the
// `workers`): up to twice as many.
std::vector<int> places_at_once(int workers, size_t students);

// The pipe of the runs' turns, for the options of a child's judging.
struct run_turns_t {
  int read_fd = -1, write_fd = -1;
};

// Grades one student, in its child: `workers` workers, its runs taking
// their turns from `turns`; `judged` counts
// the instances judged so far. Returns the record (also written in the
// student's folder); throws judge_failure_t (class/grader.h).
using grade_one_t = std::function<student_record_t(size_t entry, int workers, run_turns_t turns,
                                                   std::atomic<uint64_t>& judged)>;
// In the judge itself once a child has ended: the student's record as it
// wrote it; false with the reason when it wrote none.
using read_one_t = std::function<bool(size_t entry, student_record_t& rec, std::string& error)>;
// Once a student's record is read: false with the reason to stop the class.
using graded_one_t =
    std::function<bool(size_t entry, const student_record_t& rec, std::string& error)>;

struct students_t {
  std::vector<size_t> entries;     // to grade, in this order
  std::vector<std::string> names;  // for the progress lines, per entry
  size_t instances = 0;            // of the set, for the progress lines
  int workers = 1;                 // runs at once, of all of them together
  std::vector<int> places;         // places_at_once
};

// Grades every entry, at once where places allow; "" or why the class
// stopped (a child's judge failure: the message it ended with).
std::string grade_at_once(const students_t& s, const grade_one_t& grade,
                          const read_one_t& read_record, const graded_one_t& graded);
