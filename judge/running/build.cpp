#include "running/build.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "running/program_path.h"
#include "running/sweep.h"
#include "running/uid_claim.h"
#include "running/worker.h"
#include "util/files.h"
#include "util/text.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

std::vector<std::string> words_of(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// The Python interpreter itself, not a wrapper that PATH may find first
// and that would start it anew on every run: the system's where there is
// one (the sandbox shows /usr, not an interpreter installed elsewhere,
// which --bind would have to name); else the one PATH finds, or "python3"
// when it cannot be asked.
std::string python_interpreter() {
  static const std::string found = [] {
    // The system's, which the sandbox shows; another only where there is none.
    if (access("/usr/bin/python3", X_OK) == 0) return real_path("/usr/bin/python3");
    std::string path;
    if (FILE* p = popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r")) {
      char line[4096];
      if (fgets(line, sizeof line, p)) path = line;
      pclose(p);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return !path.empty() && path[0] == '/' && access(path.c_str(), X_OK) == 0
               ? path
               : std::string("python3");
  }();
  return found;
}

}  // namespace

namespace {

std::string mb(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Copies the regular file `from` to `to` (replaced), with its mode (for
// its owner, and read and run for others) and its modification time;
// owned by `owner` unless that is 0.
bool copy_with_time(const std::string& from, const std::string& to, uid_t owner) {
  return copy_file(from, to, 0, owner, true);
}

// Whether `path`, below `top`, has a symbolic link on the way down.
bool through_link(const fs::path& top, const fs::path& path) {
  fs::path at = top;
  std::error_code e;
  for (const auto& part : path.lexically_relative(top)) {
    at /= part;
    if (fs::is_symlink(at, e)) return true;
  }
  return false;
}

// The folder `dir` copied into `work` for the build's user `owner`
// (folders and regular files; links are left out).
bool copy_in(const std::string& dir, const std::string& work, uid_t owner) {
  std::error_code e;
  if (mkdir(work.c_str(), 0700) != 0 || chown(work.c_str(), owner, owner) != 0) return false;
  for (auto it = fs::recursive_directory_iterator(dir, e); !e && it != fs::end(it);
       it.increment(e)) {
    const std::string to = work + "/" + it->path().lexically_relative(dir).string();
    if (it->is_symlink(e)) continue;
    if (it->is_directory(e)) {
      if (mkdir(to.c_str(), 0700) != 0 || chown(to.c_str(), owner, owner) != 0) return false;
    } else if (it->is_regular_file(e) && !copy_with_time(it->path().string(), to, owner)) {
      return false;
    }
  }
  return !e;
}

// What the build made or changed in `work`, copied back into `dir`; false,
// and nothing copied, when that is more than build_folder_bytes.
bool copy_out(const std::string& work, const std::string& dir) {
  std::error_code e;
  uint64_t total = 0;
  std::vector<std::pair<fs::path, fs::path>> changed;  // made, to
  for (auto it = fs::recursive_directory_iterator(work, e); !e && it != fs::end(it);
       it.increment(e)) {
    struct stat made, was;
    const fs::path to = fs::path(dir) / it->path().lexically_relative(work);
    if (lstat(it->path().c_str(), &made) != 0 || !S_ISREG(made.st_mode) || through_link(dir, to))
      continue;
    if (lstat(to.c_str(), &was) == 0 && S_ISREG(was.st_mode) && was.st_size == made.st_size &&
        was.st_mtim.tv_sec == made.st_mtim.tv_sec && was.st_mtim.tv_nsec == made.st_mtim.tv_nsec)
      continue;
    total += static_cast<uint64_t>(made.st_size);
    if (total > build_folder_bytes) return false;
    changed.emplace_back(it->path(), to);
  }
  for (const auto& c : changed) {
    fs::create_directories(c.second.parent_path(), e);
    if (!through_link(dir, c.second)) copy_with_time(c.first.string(), c.second.string(), 0);
  }
  return true;
}

// A build's private copy of its folder, for a build as a user of its own:
// `work` below `top`, a folder that only root may list; `top` a tmpfs of
// build_folder_bytes where the judge may mount one.
struct build_copy_t {
  std::string top, work;
  bool mounted = false;
};

void drop_copy(build_copy_t& c) {
  if (c.top.empty()) return;
  if (c.mounted) umount2(c.top.c_str(), MNT_DETACH);
  remove_directory(c.top);
  c = build_copy_t{};
}

bool make_copy(const std::string& dir, uid_t uid, build_copy_t& c) {
  if (uid == 0) return false;
  const std::string top = private_folder(temp_dir(), "judge-build");
  if (top.empty()) return false;
  c.top = top;
  c.work = top + "/build";
  const std::string size = "size=" + std::to_string(build_folder_bytes) + ",mode=0711";
  c.mounted = mount("tmpfs", top.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
  if (chmod(top.c_str(), 0711) == 0 && copy_in(dir, c.work, uid)) return true;
  const int e = errno;
  drop_copy(c);
  errno = e;
  return false;
}

// Whether the copy's tmpfs is full: what the build wrote reached its size.
bool copy_full(const build_copy_t& c) {
  struct statvfs v;
  return c.mounted && statvfs(c.top.c_str(), &v) == 0 &&
         static_cast<uint64_t>(v.f_bavail) * v.f_bsize < (uint64_t{1} << 20);
}

}  // namespace

namespace {

// The worker that runs the build: its command in `work`, which the sandbox
// shows at `dir` (the folder's path in the command), with the build's limits.
worker_setup_t build_worker(const sandbox_setup_t& sandbox, const std::string& dir,
                            const std::string& work, const std::vector<std::string>& command,
                            double seconds, size_t output_bytes) {
  worker_setup_t w;
  w.sandbox = sandbox;
  if (sandbox.kind == sandbox_kind_t::bwrap) w.sandbox.writable = {work, dir};
  w.program = command[0];
  w.argv = command;
  w.limits.memory_bytes = build_memory_bytes;
  w.limits.processes = build_processes;
  w.limits.place_bytes =
      sandbox.kind == sandbox_kind_t::user ? build_folder_bytes : sandbox.place_bytes;
  w.cgroup = true;  // where the judge can make one
  w.tmp_dir = temp_dir();
  w.build.dir = work;
  w.build.inside = dir;
  w.build.seconds = seconds;
  w.build.file_bytes = build_file_bytes;
  w.build.output_bytes = output_bytes;
  if (sandbox.kind == sandbox_kind_t::none)
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, "HOME=", 5) != 0 && strncmp(*e, "TMPDIR=", 7) != 0) w.build.env.push_back(*e);
  return w;
}

// The build's result from its run: the output, the status (128 + the
// signal that ended it), the limit that ended it.
build_result_t result_of(const run_t& run, const std::string& command) {
  build_result_t r;
  r.seconds = run.wall_seconds;
  r.timed_out = run.time_exceeded;
  if (!run.started) {
    r.status = 127;
    r.output = command + ": " + strerror(run.start_errno) + "\n";
    return r;
  }
  r.output = run.outcome.out;
  r.status = run.outcome.signal ? 128 + run.outcome.signal : run.outcome.status;
  if (run.memory_killed)
    r.limit = "its memory reached the limit of " + mb(build_memory_bytes);
  else if (run.processes_refused)
    r.limit = "it was refused a process beyond the limit of " + std::to_string(build_processes) +
              " processes and threads";
  // The file-size signal, or a shell's report of it.
  if (r.status == 128 + SIGXFSZ)
    r.limit = "a file it wrote reached the limit of " + mb(build_file_bytes);
  else if (run.output_exceeded && !run.outcome.signal)
    r.limit = "what it left in the shared places reached the limit of " + mb(build_folder_bytes);
  r.ok = !r.timed_out && run.outcome.signal == 0 && run.outcome.status == 0;
  return r;
}

// A build that could not start: why.
build_result_t not_started(const std::string& why) {
  build_result_t r;
  r.started = false;
  r.output = why + "\n";
  return r;
}

}  // namespace

build_result_t run_build(const sandbox_setup_t& sandbox, const std::string& dir,
                         const std::vector<std::string>& command, double seconds,
                         size_t output_bytes) {
  // As root (a user of its own, or in the sandbox), the build runs as a
  // user number that no other build or run holds (its processes and files
  // are swept by user), in a copy of its folder that this user owns.
  const bool as_user = sandbox.kind == sandbox_kind_t::user ||
                       (sandbox.kind == sandbox_kind_t::bwrap && sandbox_keeps_root());
  uid_claim_t claim;
  if (as_user) claim = claim_run_uid(sandbox.build_uid ? sandbox.build_uid : default_run_uid);
  if (as_user && claim.uid == 0) return not_started("no user number is free for the build");
  build_copy_t copy;
  if (as_user && !make_copy(dir, claim.uid, copy)) {
    release_run_uid(claim);
    return not_started(std::string("cannot make the build's private folder: ") + strerror(errno));
  }
  const std::string work = copy.top.empty() ? dir : copy.work;
  std::vector<std::string> words = command;
  if (sandbox.kind == sandbox_kind_t::user)  // the folder's path in the command is the copy's
    for (auto& w : words)
      if (w.compare(0, dir.size(), dir) == 0) w = work + w.substr(dir.size());
  run_t run;
  std::string error;
  bool ran;
  {
    worker_t worker(build_worker(sandbox, dir, work, words, seconds, output_bytes), claim);
    ran = worker.start(error) && worker.run("", run, error);
  }
  if (!ran) {
    drop_copy(copy);
    return not_started("cannot start the build: " + error);
  }
  build_result_t r = result_of(run, command[0]);
  if (!copy.top.empty()) {
    if (!r.limit.empty())
      ;  // the limit that ended it is said; what it made stays where it was
    else if (copy_full(copy))
      r.limit = "its folder reached the limit of " + mb(build_folder_bytes);
    else if (!copy_out(work, dir))
      r.limit = "what it made in its folder reached the limit of " + mb(build_folder_bytes);
    drop_copy(copy);
  }
  if (!r.limit.empty()) {
    r.ok = false;
    r.output = "the build was ended: " + r.limit + "\n" + r.output;
  }
  return r;
}

namespace {

// The files at the top of a submission's folder, by kind, in name order.
struct folder_files_t {
  bool makefile = false;
  std::vector<std::string> c, cpp, java, plain;  // names
  std::vector<std::string> py, exe;              // paths
};

folder_files_t files_at_top(const fs::path& dir) {
  folder_files_t f;
  std::error_code e;
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(dir, e)) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  for (const auto& path : names) {
    if (!fs::is_regular_file(path, e)) continue;
    const std::string name = path.filename().string(), ext = path.extension().string();
    if (name == "Makefile" || name == "makefile" || name == "GNUmakefile")
      f.makefile = true;
    else if (ext == ".c")
      f.c.push_back(name);
    else if (ext == ".cpp" || ext == ".cc" || ext == ".cxx")
      f.cpp.push_back(name);
    else if (ext == ".py")
      f.py.push_back(path.string());
    else if (ext == ".java")
      f.java.push_back(name);
    else if (executable(path.string()))
      f.exe.push_back(path.string());
    else
      f.plain.push_back(name);
  }
  return f;
}

// What runs a submission that nothing builds: a Python file (main.py or
// solution.py first), an executable file; else why nothing can run.
void guess_run(const folder_files_t& f, build_plan_t& p) {
  if (!f.py.empty()) {
    auto main = std::find_if(f.py.begin(), f.py.end(), [](const std::string& path) {
      const std::string n = fs::path(path).filename().string();
      return n == "main.py" || n == "solution.py";
    });
    p.program = python_interpreter();
    p.args = {main != f.py.end() ? *main : f.py[0]};
  } else if (!f.exe.empty()) {
    p.program = f.exe[0];
  } else if (!f.java.empty()) {
    p.not_runnable = f.java[0] +
                     " is a Java source, which is not built by guess: give --build 'javac *.java'"
                     " --run 'java -cp {dir} Main' (with the class that holds main)";
  } else if (!f.plain.empty()) {
    p.not_runnable =
        f.plain[0] + " is not executable, and no C, C++ or Python source or Makefile is there";
  } else {
    p.not_runnable = "nothing to run: no Makefile, no C, C++ or Python source, no executable file";
  }
}

}  // namespace

build_plan_t guess_build(const std::string& dir_name, const std::string& single_file,
                         const std::string& build_template, const std::string& run_template) {
  const fs::path dir = dir_name;
  build_plan_t p;
  const folder_files_t f = files_at_top(dir);
  auto fill = [&](const std::string& t) {
    return replace_all(replace_all(t, "{dir}", dir.string()), "{file}", single_file);
  };
  if (!build_template.empty()) {
    p.build = {"sh", "-c", fill(build_template)};
    p.find_made_program = true;
  } else if (f.makefile) {
    p.build = {"make"};
    p.find_made_program = true;
  } else if (!f.cpp.empty() || !f.c.empty()) {
    // As a student compiles it: the compiler's own dialect, which has
    // the POSIX names too. Each source as ./NAME: a name that starts with
    // a dash is a file, not an option.
    p.build = {f.cpp.empty() ? "cc" : "c++", "-O2", "-Wall", "-o", built_program};
    for (const auto& name : f.cpp.empty() ? f.c : f.cpp) p.build.push_back("./" + name);
    p.build.push_back("-lm");
    p.program = (dir / built_program).string();
  }
  if (!run_template.empty()) {
    std::vector<std::string> w = words_of(fill(run_template));
    p.find_made_program = false;
    if (w.empty()) {
      p.not_runnable = "--run gives no command";
      return p;
    }
    p.program = w[0];
    p.args.assign(w.begin() + 1, w.end());
    return p;
  }
  if (p.build.empty()) guess_run(f, p);
  return p;
}

executables_t executable_files(const std::string& dir) {
  executables_t v;
  std::error_code e;
  for (auto it = fs::recursive_directory_iterator(dir, e);
       !e && it != fs::recursive_directory_iterator(); it.increment(e)) {
    struct stat st;
    if (executable(it->path().string()) && stat(it->path().c_str(), &st) == 0)
      v.push_back({it->path().string(), st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec});
  }
  return v;
}

std::string made_program(const std::string& dir, const executables_t& before) {
  std::string newest;
  long long newest_time = 0;
  for (const auto& x : executable_files(dir)) {
    const bool changed = std::find(before.begin(), before.end(), x) == before.end();
    if (changed && (newest.empty() || x.second > newest_time)) {
      newest = x.first;
      newest_time = x.second;
    }
  }
  return newest;
}

std::string leaves_folder(const build_plan_t& plan, const std::string& dir) {
  const std::string root = real_path(dir);
  std::vector<std::string> words = {plan.program};
  words.insert(words.end(), plan.args.begin(), plan.args.end());
  for (const auto& w : words) {
    if (w.compare(0, dir.size() + 1, dir + "/") != 0) continue;  // not the folder's
    const std::string r = real_path(w);
    if (!r.empty() && (root.empty() || r.compare(0, root.size() + 1, root + "/") != 0)) return w;
  }
  return "";
}
