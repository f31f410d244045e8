// Finding programs as the shell does: a name without '/' is looked up in
// the directories of PATH, anything else is a path.
#pragma once

#include <string>
#include <vector>

// PATH when the environment has none.
constexpr const char* default_path = "/usr/local/bin:/usr/bin:/bin";

// Where a NAME is looked for, in order, in `path` (a PATH value; the
// default one when null). An empty entry is the current directory.
std::vector<std::string> path_candidates(const std::string& name, const char* path);

// The first candidate that is an executable regular file, or "".
std::string find_in_path(const std::string& name, const char* path);

// PROGRAM as the shell would find it (through the environment's PATH):
// its absolute path with every link resolved, or "" with the reason.
std::string find_program(const std::string& program, std::string& error);

// The absolute path of `path` with every link resolved, or "".
std::string real_path(const std::string& path);
