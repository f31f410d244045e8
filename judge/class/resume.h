// What lets a class be graded again where it stopped, and no more than it
// must: DIR/class.txt holds the seed, the settings and their key (a hash
// of the judge's version, the seed, the settings and the case files), and
// the names of the whole class; each student's folder,
// DIR/students/STUDENT (apart from the class's own files, whatever the
// name), holds the record, with a key that is the class's followed by a
// hash of the entry's name and files. A student recorded with the same
// key, and not marked as being graded, is not graded again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "class/entries.h"
#include "judging.h"
#include "options.h"
#include "reports/class_info.h"
#include "reports/student_record.h"
#include "util/hash.h"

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

// The class's own record in DIR, and the folder of the students' folders.
constexpr const char* class_file_name = "class.txt";
constexpr const char* students_folder = "students";

// The folder of a student's files in DIR.
std::filesystem::path student_home(const std::filesystem::path& out, const std::string& student);

// One seed for the class (given, or the one it was graded with so far),
// its instances and its settings; o.budget becomes the class's. False
// with the reason.
bool class_setting(options_t& o, const std::filesystem::path& out, class_setting_t& c,
                   std::string& error);

// Why every student is graded again ("seed was 5", or the settings'
// words that changed), or "" when the class was not graded before with
// another key.
std::string graded_again_because(const class_setting_t& c);

// The key of an entry's record: the class's, then a hash of its name and
// its files.
std::string student_key(const class_setting_t& c, const entry_t& entry);

// Whether a record's key was made with the class's key.
bool key_of_class(const std::string& record_key, const std::string& class_key);

// The record in the student's folder `home`; false when there is none.
bool read_record(const std::filesystem::path& home, student_record_t& r);

// The record in `home` when it was made with `key` and the student's
// grading was not cut short; false otherwise.
bool recorded(const std::filesystem::path& home, const std::string& key, student_record_t& r);

// Writes the student's record into `home`; false with the reason.
bool write_record(const std::filesystem::path& home, const student_record_t& r, std::string& error);

// Marks `home` as being graded until its record is written (a run cut
// short grades it again), and takes the mark away.
void mark_grading(const std::filesystem::path& home);
void unmark_grading(const std::filesystem::path& home);

// DIR is the judge's own: false with the reason when it lies inside the
// submissions, or when a student's folder there is something else than a
// graded (or being graded) student's.
bool out_is_the_judges(const options_t& o, const std::filesystem::path& out,
                       const std::vector<entry_t>& entries, std::string& error);

// Writes the class's files (report_kinds.h) and class.txt into out from
// the records, in the students' order, each replaced whole.
bool write_class(const std::filesystem::path& out, const class_info_t& info, const std::string& key,
                 std::vector<student_record_t> records, std::string& error);
