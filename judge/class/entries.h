// The entries of a class's folder of submissions: one per student (a
// folder or a single file, named after the student; names starting with
// a dot left out), in name order; the shares a class is graded in
// (--shard K/N); and an entry's copy, which is what is built and run.
#pragma once

#include <cstdint>

#include <filesystem>
#include <string>
#include <vector>

struct entry_t {
  std::string student;
  std::filesystem::path path;  // absolute
  bool directory = false;
};

// The student names an entry of SUBMISSIONS stands for: a folder's name, a
// file's name without its extension.
std::string student_name(const std::string& entry, bool is_directory);

// Whether `student` falls in share k of n (from 1): the same for a name
// whatever else the class holds, from a hash of which every bit depends
// on every byte of the name.
bool in_shard(const std::string& student, int k, int n);

// The entries of the folder `submissions`; false with the reason when
// there are none or when two are one student's.
bool class_entries(const std::string& submissions, std::vector<entry_t>& entries,
                   std::string& error);

// Copies the entry into the folder `dir`: a folder's content (that of its
// only folder, for an archive unpacked with its folder), or the single
// file, whose copy's path goes to `single`. Only what the student could
// have made is taken: folders and regular files. A symbolic link, a
// device, a pipe or a socket is left out; so is a hard link whose file has
// more links than the submission holds (a link to a file elsewhere, which
// an archive's absolute link member makes), and, where `run_uid` is not 0
// (the judge is root), a file or folder that this user could not read
// where it lies. Each left out goes to `left_out` as "PATH: why". False
// with the system's reason.
bool copy_entry(const entry_t& entry, const std::filesystem::path& dir, uint32_t run_uid,
                std::string& single, std::vector<std::string>& left_out, std::string& error);
