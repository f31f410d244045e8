/*
 * Resolves a program's name to a file by a PATH search, and finds the folder that a script lies
 * in. path_candidates lists where to look and not_runnable rejects what cannot be executed.
 * script_folder takes a program path as find_program returns it, and gives "" where the folder is
 * too widely shared to be the script's own.
 */
#include "running/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

std::vector<std::string> path_candidates(const std::string& name, const char* path) {
  const std::string all = path ? path : default_path;
  std::vector<std::string> c;
  size_t start = 0;
  for (;;) {
    const size_t end = all.find(':', start);
    const std::string dir =
        all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty element means the working folder: "/bin::/opt" and x give /bin/x, ./x and /opt/x.
    // An empty `path` gives ./x alone.
    c.push_back((dir.empty() ? "." : dir) + "/" + name);
    if (end == std::string::npos) return c;
    start = end + 1;
  }
}

namespace {

// "" when `path` is an executable regular file, else why not.
std::string not_runnable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "no such file";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (access(path.c_str(), X_OK) != 0) return "not executable";
  return "";
}

}  // namespace

std::string find_in_path(const std::string& name, const char* path) {
  for (const auto& c : path_candidates(name, path))
    if (not_runnable(c).empty()) return c;
  return "";
}

std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string find_program(const std::string& program, std::string& error) {
  const bool named_by_path = program.find('/') != std::string::npos;
  const std::vector<std::string> candidates =
      named_by_path ? std::vector<std::string>{program} : path_candidates(program, getenv("PATH"));
  // Set before the search, so it holds text even on success. A candidate that exists but cannot
  // run replaces it with its own reason, the last such one winning.
  error = program + ": " + (named_by_path ? "no such file" : "not found in PATH");
  for (const auto& c : candidates) {
    const std::string why = not_runnable(c);
    if (why.empty()) return real_path(c);
    if (why != "no such file") error = program + ": " + why;
  }
  return "";
}

namespace {

// The names of scripts that may lack their "#!" line.
const char* const script_endings[] = {".py", ".sh", ".pl", ".rb", ".js", ".lua", ".php", ".tcl"};

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool is_script(const std::string& path) {
  struct stat st;
  // Tested before the file is opened, since opening a FIFO would wait for a writer.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  for (const char* end : script_endings)
    if (ends_with(path, end)) return true;
  char start[2] = {0, 0};
  FILE* f = fopen(path.c_str(), "rb");
  const bool hash_bang = f && fread(start, 1, 2, f) == 2 && start[0] == '#' && start[1] == '!';
  if (f) fclose(f);
  return hash_bang;
}

std::string script_folder(const std::string& program, const std::vector<std::string>& args) {
  // The program comes before its first argument, so x.py counts only when the program is no script
  // itself, as with a binary interpreter.
  std::string script = !program.empty() && is_script(program) ? program : "";
  if (script.empty() && !args.empty() && is_script(args[0])) script = real_path(args[0]);
  if (script.empty()) return "";
  const std::string folder = script.substr(0, script.rfind('/'));
  const char* home = getenv("HOME");
  const char* tmp = getenv("TMPDIR");
  // Only these exact folders are refused: with TMPDIR unset, /tmp/a/x.py gives /tmp/a but
  // /tmp/x.py gives "". A script directly in / leaves `folder` empty.
  for (const std::string& not_own :
       {std::string("/"), std::string("/tmp"), real_path(home ? home : "/"),
        real_path(tmp && *tmp ? tmp : "/tmp")})
    if (folder.empty() || folder == not_own) return "";
  // Here the whole tree is refused; the slash in the prefix keeps /usr2 out of it.
  if (folder == "/usr" || folder.rfind("/usr/", 0) == 0) return "";
  return folder;
}
