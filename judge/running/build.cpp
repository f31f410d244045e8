#include "running/build.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "running/cgroup.h"
#include "running/program_path.h"
#include "running/sweep.h"
#include "running/syscall_filter.h"
#include "running/uid_claim.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/text.h"

namespace fs = std::filesystem;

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

// The filter's program on a pipe, for bwrap's --seccomp; -1 without one.
int filter_pipe(const std::vector<sock_filter>& program) {
  int p[2];
  const size_t bytes = program.size() * sizeof(sock_filter);
  if (program.empty() || pipe2(p, O_CLOEXEC) != 0) return -1;
  const bool ok = write(p[1], program.data(), bytes) == static_cast<ssize_t>(bytes);
  close(p[1]);
  if (ok) return p[0];
  close(p[0]);
  return -1;
}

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

// Where the judge, as root in the sandbox, has the build's user taken.
const char setpriv_program[] = "/usr/bin/setpriv";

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

build_result_t run_build(const sandbox_setup_t& sandbox, const std::string& dir,
                         const std::vector<std::string>& command, double seconds,
                         size_t output_bytes) {
  build_result_t r;
  const bool sandboxed = sandbox.kind == sandbox_kind_t::bwrap;
  const bool own_user = sandbox.kind == sandbox_kind_t::user;
  // As a user of its own, one that no other build or run holds (its
  // processes and files are swept by user); in the sandbox started by
  // root, the runs' user, which setpriv takes.
  uid_claim_t claim;
  const bool root_sandbox = sandboxed && sandbox_keeps_root() && sandbox.build_uid != 0;
  if (own_user || root_sandbox) claim = claim_run_uid(sandbox.build_uid);
  const uid_t uid = claim.uid;
  const bool drops_root = root_sandbox && uid != 0 && access(setpriv_program, X_OK) == 0;
  build_copy_t copy;
  if ((own_user || drops_root) && !make_copy(dir, uid, copy)) {
    r.started = false;
    r.output = std::string("cannot make the build's private folder: ") + strerror(errno) + "\n";
    release_run_uid(claim);
    return r;
  }
  const std::string work = copy.top.empty() ? dir : copy.work;
  std::vector<std::string> words = command;
  if (own_user)  // the folder's path in the command is the copy's
    for (auto& w : words)
      if (w.compare(0, dir.size(), dir) == 0) w = work + w.substr(dir.size());
  if (drops_root) {
    words.insert(words.begin(), {setpriv_program, "--reuid=" + std::to_string(uid),
                                 "--regid=" + std::to_string(uid), "--clear-groups",
                                 "--inh-caps=-all", "--bounding-set=-all", "--"});
  }
  const std::vector<sock_filter> filter = syscall_filter_program();
  const int filter_fd = sandboxed ? filter_pipe(filter) : -1;
  const std::vector<std::string> full =
      sandboxed ? sandbox_build_command(sandbox, work, dir, words, filter_fd, drops_root) : words;
  cgroup_t group;
  std::string no_group;
  const bool grouped = cgroup_create(build_memory_bytes, build_processes, 0, 0, group, no_group);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    r.started = false;
    r.output = std::string("cannot start the build: ") + strerror(errno) + "\n";
    if (filter_fd >= 0) close(filter_fd);
    cgroup_remove(group);
    drop_copy(copy);
    release_run_uid(claim);
    return r;
  }
  std::vector<char*> argv;
  for (const auto& w : full) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  const double start = now();
  const pid_t judge = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Ended with the judge (bwrap asks for it only once it runs).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != judge) _exit(126);
    setpgid(0, 0);
    if (grouped && !cgroup_join(group.run_join_fds)) _exit(126);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    struct rlimit files = {build_file_bytes, build_file_bytes};
    setrlimit(RLIMIT_FSIZE, &files);
    signal(SIGPIPE, SIG_DFL);
    if (filter_fd >= 0) fcntl(filter_fd, F_SETFD, 0);
    if (!sandboxed && chdir(work.c_str()) != 0) _exit(126);
    if (own_user) {
      // Its own user, with no other process to count and no capability;
      // without a control group, its processes are counted by user.
      struct rlimit procs = {build_processes, build_processes};
      if (!grouped) setrlimit(RLIMIT_NPROC, &procs);
      setenv("HOME", work.c_str(), 1);
      setenv("TMPDIR", work.c_str(), 1);
      if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
          setresuid(uid, uid, uid) != 0)
        _exit(126);
    }
    // Without the sandbox the filter goes on the build itself (bwrap
    // installs it inside the sandbox).
    if (!sandboxed && !filter.empty() && !syscall_filter_install(filter) && errno != EINVAL &&
        errno != ENOSYS)
      _exit(126);
    execvp(argv[0], argv.data());
    dprintf(1, "%s: %s\n", argv[0], strerror(errno));
    _exit(127);
  }
  close(out[1]);
  if (filter_fd >= 0) close(filter_fd);
  if (pid < 0) {
    close(out[0]);
    cgroup_remove(group);
    drop_copy(copy);
    release_run_uid(claim);
    r.started = false;
    r.output = std::string("cannot start the build: ") + strerror(errno) + "\n";
    return r;
  }
  setpgid(pid, pid);
  const double deadline = start + seconds;
  char buf[65536];
  int status = 0;
  bool reaped = false;
  auto take = [&] {
    ssize_t got = read(out[0], buf, sizeof buf);
    if (got > 0 && r.output.size() < output_bytes)
      r.output.append(buf, std::min(static_cast<size_t>(got), output_bytes - r.output.size()));
    return got;
  };
  // Until the output ends, or the build's first process does (what it
  // left running may hold the output open), or the time is up.
  for (;;) {
    double left = deadline - now();
    if (left <= 0) {
      r.timed_out = true;
      break;
    }
    struct pollfd p = {out[0], POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(std::min(left, 0.1) * 1000) + 1);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) {
      const ssize_t got = take();
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      reaped = true;
      fcntl(out[0], F_SETFL, O_NONBLOCK);
      while (take() > 0) {
      }
      break;
    }
  }
  close(out[0]);
  // Whatever the build left running goes with it.
  if (own_user) end_processes_of(uid);
  kill(-pid, SIGKILL);
  while (!reaped && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (grouped) {
    cgroup_kill_runs(group);
    if (cgroup_oom_kills(group) > 0)
      r.limit = "its memory reached the limit of " + mb(build_memory_bytes);
    else if (cgroup_process_refusals(group) > 0)
      r.limit = "it was refused a process beyond the limit of " + std::to_string(build_processes) +
                " processes and threads";
  }
  cgroup_remove(group);
  if (!copy.top.empty()) {
    if (copy_full(copy))
      r.limit = "its folder reached the limit of " + mb(build_folder_bytes);
    else if (!copy_out(work, dir))
      r.limit = "what it made in its folder reached the limit of " + mb(build_folder_bytes);
    drop_copy(copy);
  }
  if (own_user) {
    remove_ipc_objects_of(uid);
    remove_files_of(uid);
  }
  release_run_uid(claim);
  r.seconds = now() - start;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The file-size signal, or a shell's report of it.
  if (r.status == 128 + SIGXFSZ)
    r.limit = "a file it wrote reached the limit of " + mb(build_file_bytes);
  r.ok = !r.timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!r.limit.empty()) {
    r.ok = false;
    r.output = "the build was ended: " + r.limit + "\n" + r.output;
  }
  return r;
}

build_plan_t guess_build(const std::string& dir_name, const std::string& single_file,
                         const std::string& build_template, const std::string& run_template) {
  const fs::path dir = dir_name;
  build_plan_t p;
  std::vector<std::string> c, cpp, py, exe, plain, java;
  std::error_code e;
  bool makefile = false;
  std::vector<fs::path> names;
  for (const auto& f : fs::directory_iterator(dir, e)) names.push_back(f.path());
  std::sort(names.begin(), names.end());
  for (const auto& f : names) {
    if (!fs::is_regular_file(f, e)) continue;
    const std::string name = f.filename().string(), ext = f.extension().string();
    if (name == "Makefile" || name == "makefile" || name == "GNUmakefile")
      makefile = true;
    else if (ext == ".c")
      c.push_back(name);
    else if (ext == ".cpp" || ext == ".cc" || ext == ".cxx")
      cpp.push_back(name);
    else if (ext == ".py")
      py.push_back(f.string());
    else if (ext == ".java")
      java.push_back(name);
    else if (executable(f.string()))
      exe.push_back(f.string());
    else
      plain.push_back(name);
  }
  auto fill = [&](const std::string& t) {
    return replace_all(replace_all(t, "{dir}", dir.string()), "{file}", single_file);
  };
  if (!build_template.empty()) {
    p.build = {"sh", "-c", fill(build_template)};
    p.find_made_program = true;
  } else if (makefile) {
    p.build = {"make"};
    p.find_made_program = true;
  } else if (!cpp.empty() || !c.empty()) {
    // As a student compiles it: the compiler's own dialect, which has
    // the POSIX names too.
    p.build = {cpp.empty() ? "cc" : "c++", "-O2", "-Wall", "-o", built_program};
    for (const auto& f : cpp.empty() ? c : cpp) p.build.push_back(f);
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
  if (!p.build.empty()) return p;
  if (!py.empty()) {
    auto main = std::find_if(py.begin(), py.end(), [](const std::string& f) {
      const std::string n = fs::path(f).filename().string();
      return n == "main.py" || n == "solution.py";
    });
    p.program = python_interpreter();
    p.args = {main != py.end() ? *main : py[0]};
  } else if (!exe.empty()) {
    p.program = exe[0];
  } else if (!java.empty()) {
    p.not_runnable = java[0] +
                     " is a Java source, which is not built by guess: give --build 'javac *.java'"
                     " --run 'java -cp {dir} Main' (with the class that holds main)";
  } else if (!plain.empty()) {
    p.not_runnable =
        plain[0] + " is not executable, and no C, C++ or Python source or Makefile is there";
  } else {
    p.not_runnable = "nothing to run: no Makefile, no C, C++ or Python source, no executable file";
  }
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
