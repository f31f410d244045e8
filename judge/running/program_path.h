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

// Whether the regular file at `path` is a script: it starts with "#!", or
// its name ends as a script's does (.py, .sh, ...).
bool is_script(const std::string& path);

// The folder of the script that `program` (its absolute path, or "" for
// none) with `args` runs, with every link resolved: the program's own when it is a script,
// else that of its first argument when that is one (python3 main.py); ""
// when neither is, and for a folder that is no script's own: the root,
// the home folder, the folder of temporary files, and what is under /usr.
std::string script_folder(const std::string& program, const std::vector<std::string>& args);
