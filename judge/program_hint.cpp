#include "program_hint.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "command_line.h"
#include "reports/shell_quote.h"
#include "running/program_path.h"
#include "running/sandbox.h"

namespace {

// Where the sealed runs find a program by its name.
constexpr const char* view_path = "/usr/bin:/bin";

// Interpreters by the ending of a script's name.
const std::pair<const char*, const char*> interpreters[] = {
    {".py", "python3"}, {".sh", "sh"},   {".pl", "perl"}, {".rb", "ruby"},
    {".js", "node"},    {".lua", "lua"}, {".php", "php"}, {".tcl", "tclsh"},
};

bool regular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The command that judges `program` with the same options for the runs.
std::string command(const options_t& o, const std::string& program,
                    const std::vector<std::string>& args) {
  std::string c = shell_quote(o.invoked_as) + replay_options(o) + " " + shell_quote(program);
  for (const auto& a : args) c += " " + shell_quote(a);
  return c;
}

// The interpreter that a script's "#!" line names ("python3" for
// "#!/usr/bin/env python3"), or "".
std::string hash_bang(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  if (!std::getline(f, line) || line.rfind("#!", 0) != 0) return "";
  std::vector<std::string> words;
  for (size_t at = 2; at < line.size();) {
    const size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string::npos) break;
    const size_t end = line.find_first_of(" \t\r", start);
    words.push_back(line.substr(start, end - start));
    at = end == std::string::npos ? line.size() : end;
  }
  if (words.empty()) return "";
  return words[0].size() >= 4 && words[0].compare(words[0].size() - 4, 4, "/env") == 0 &&
                 words.size() > 1
             ? words[1]
             : words[0];
}

// A script's interpreter as the runs find it: "/usr/bin/python3", or "".
std::string interpreter_of(const std::string& script) {
  std::string name = hash_bang(script);
  for (const auto& [ending, interpreter] : interpreters)
    if (name.empty() && script.size() > strlen(ending) &&
        script.compare(script.size() - strlen(ending), strlen(ending), ending) == 0)
      name = interpreter;
  if (name.empty()) return "";
  return find_in_path(name.substr(name.rfind('/') + 1), view_path);
}

// A script without its run bit: through its interpreter, or chmod +x.
std::string not_executable(const options_t& o, const std::string& script) {
  const std::string interpreter = interpreter_of(script);
  std::vector<std::string> args = {script};
  args.insert(args.end(), o.args.begin(), o.args.end());
  return "; it has no run bit: " +
         (interpreter.empty()
              ? std::string()
              : "run it through its interpreter, " + command(o, interpreter, args) + ", or ") +
         "chmod +x " + shell_quote(script);
}

// The deepest folder above both paths that is more than a home folder.
std::string common_folder(const std::string& a, const std::string& b) {
  size_t n = 0;
  for (size_t i = 1; i <= a.size() && i <= b.size(); ++i)
    if ((i == a.size() || a[i] == '/') && (i == b.size() || b[i] == '/') &&
        a.compare(0, i, b, 0, i) == 0)
      n = i;
  const std::string up = a.substr(0, n);
  const size_t slashes = std::count(up.begin(), up.end(), '/');
  return slashes < 2 || (up.rfind("/home/", 0) == 0 && slashes < 3) ? "" : up;
}

}  // namespace

namespace {

// The first absolute path in `text` that is a file of the host's and
// that the runs do not see, or "".
std::string unseen_path_in(const std::string& text, const std::vector<std::string>& binds) {
  for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
    if (at > 0 && text[at - 1] != ' ' && text[at - 1] != '\'' && text[at - 1] != '"') continue;
    const size_t end = text.find_first_of(" :'\")", at);
    const std::string path = text.substr(at, end == std::string::npos ? end : end - at);
    const std::string real = real_path(path);
    if (!real.empty() && !view_shows(binds, real)) return path;
  }
  return "";
}

// A program that the sealed runs could not start because it, or the
// interpreter its "#!" line names, lies outside their view: the system's
// interpreter of the same name, or --bind of the folder it needs.
std::string unseen_interpreter(const options_t& o, const std::string& why) {
  std::vector<std::string> binds;
  for (const auto& d : o.bind_dirs)
    if (!real_path(d).empty()) binds.push_back(real_path(d));
  std::string error;
  const std::string program = find_program(o.program, error);
  if (program.empty()) return "";
  std::string outside, name, advice;
  std::vector<std::string> args = o.args;
  // The interpreter that its "#!" line names; else, for a name found on
  // PATH, the program itself, a wrapper that runs what lies beside it.
  const std::string interpreter = hash_bang(program);
  if (!interpreter.empty() && interpreter[0] == '/' &&
      !view_shows(binds, real_path(interpreter).empty() ? interpreter : real_path(interpreter))) {
    outside = interpreter;
    name = interpreter.substr(interpreter.rfind('/') + 1);
    args.insert(args.begin(), o.program);
    advice = "; the runs do not see its interpreter " + outside;
  } else if (o.program.find('/') == std::string::npos && !view_shows(binds, program) &&
             is_script(program)) {
    outside = program;
    name = o.program;
    advice = "; " + name + " here is " + outside + ", which runs what the runs do not see";
  }
  if (outside.empty()) return "";
  const std::string system = find_in_path(name, view_path);
  const std::string folder = outside.substr(0, outside.rfind('/'));
  const std::string missing = unseen_path_in(why, binds);
  const std::string bind =
      missing.empty() || missing == outside ? folder : common_folder(folder, missing);
  if (!system.empty()) advice += ": use the system's " + name + ", " + command(o, system, args);
  if (!bind.empty()) advice += std::string(system.empty() ? ": " : ", or ") + "--bind " + bind;
  return advice;
}

}  // namespace

std::string program_hint(const options_t& o, const std::string& why) {
  const bool by_name = o.program.find('/') == std::string::npos;
  std::string error;
  const bool found = !find_program(o.program, error).empty();
  // A bare name that is a file here.
  if (by_name && !found && regular(o.program)) {
    const std::string here = "./" + o.program;
    if (access(here.c_str(), X_OK) != 0) return "; it is a file here" + not_executable(o, here);
    return "; it is a file here: " + command(o, here, o.args);
  }
  if (!by_name && regular(o.program) && access(o.program.c_str(), X_OK) != 0)
    return not_executable(o, o.program);
  if (found && (why.find("could not run") != std::string::npos ||
                why.find("cannot run") != std::string::npos))
    return unseen_interpreter(o, why);
  return "";
}
