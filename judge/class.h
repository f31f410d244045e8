// Grading a class: every entry of the folder SUBMISSIONS (a folder or a
// single file per student, named after the student) copied, built, judged
// on the same instances (one seed for the class) and recorded, and the
// gradebook and the class page written; and the shares of a class, graded
// apart (--shard K/N), merged into one.
//
// The build is guessed from the files (running/build.h): a
// Makefile (make; the program is the executable it made), C++ or C sources
// (c++ -std=c++17 or cc -std=c11, -O2 -Wall, -lm), a Python file
// (python3 FILE), an executable file as it is; --build CMD and --run CMD
// (run by the shell and split into words; {dir} is the build folder,
// {file} the single file of the entry) override the guess.
//
// DIR (--out) holds gradebook.csv, report.html, class.txt (the seed and
// the settings) and per student STUDENT/feedback.txt, results.json
// (Gradescope), junit.xml, record.txt (gradebook.h) and build/ (the copy
// that was built and run). A student already recorded with the same seed,
// settings and files is not graded again.
#pragma once

#include <string>

#include "options.h"

// The student names an entry of SUBMISSIONS stands for: a folder's name, a
// file's name without its extension.
std::string student_name(const std::string& entry, bool is_directory);

// Whether `student` falls in share k of n (from 1): the same for a name
// whatever else the class holds.
bool in_shard(const std::string& student, int k, int n);

// --class SUBMISSIONS --out DIR; the exit status (0, or 2 for a setup
// error with its message on standard error).
int run_class(const options_t& options);

// --merge DIR... --out DIR.
int run_merge(const options_t& options);
