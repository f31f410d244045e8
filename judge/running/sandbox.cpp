#include "running/sandbox.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "running/helper.h"
#include "running/program_path.h"
#include "util/files.h"

namespace {

// The names under which the reference and the judge are installed.
const char* const own_names[] = {"tamrilo8-hw12k-genref", "tamrilo8-hw12k-generate",
                                 "tamrilo8-hw12k-judge"};

// The system's runtime trees beside /usr, as links or directories.
const char* const runtime_tops[] = {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};

// What of /etc the loader and the usual interpreters need (patterns).
const char* const etc_patterns[] = {"/etc/ld.so.cache",  "/etc/ld.so.conf", "/etc/ld.so.conf.d",
                                    "/etc/alternatives", "/etc/localtime",  "/etc/nsswitch.conf",
                                    "/etc/python3*",     "/etc/java-*"};

const char program_folder[] = "/program";

// The sizes of the view's own small read-only trees, bytes: the empty
// /usr/local, and /dev with its few nodes and links.
const char usr_local_bytes[] = "4096";
const char dev_bytes[] = "65536";

bool under(const std::string& path, const std::string& dir) {
  return path == dir || (path.compare(0, dir.size(), dir) == 0 && path.size() > dir.size() &&
                         (dir.back() == '/' || path[dir.size()] == '/'));
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the view shows the host file at `path` (resolved) at its own path.
bool shown(const sandbox_setup_t& s, const std::string& path) {
  for (const auto& d : s.bind_dirs)
    if (under(path, d)) return true;
  return under(path, "/usr") && !under(path, "/usr/local");
}

bool is_masked(const sandbox_setup_t& s, const std::string& path) {
  for (const auto& m : s.masked)
    if (m == path) return true;
  return false;
}

// The copies of the reference and the judge that the view would show.
std::vector<std::string> own_copies(const sandbox_setup_t& s) {
  std::vector<std::string> shown_copies;
  for (const auto& c : reference_and_judge_copies(s.bind_dirs))
    if (shown(s, c)) shown_copies.push_back(c);
  return shown_copies;
}

// Where a host file is for a run as a user of its own: at its own path
// in the system's tree (/usr, without /usr/local) and the grader's bound
// folders, else a copy of it in a folder of `s.copy_dir` (one per file, so
// that names stay), or its own path where no copy can be made.
std::string copy_for_user(sandbox_setup_t& s, const std::string& host) {
  if (shown(s, host)) return host;
  for (const auto& f : s.files)
    if (f.first == host) return f.second;
  const std::string dir = s.copy_dir + "/" + std::to_string(s.files.size() + 1);
  const std::string to = dir + "/" + host.substr(host.rfind('/') + 1);
  if (mkdir(dir.c_str(), 0711) != 0 || chmod(dir.c_str(), 0711) != 0 ||
      !copy_file(host, to, 0555, 0, false))
    return host;
  s.files.emplace_back(host, to);
  return to;
}

// Where a host file appears in the view: at its own path when the view
// shows it, else bound under /program.
std::string place_file(sandbox_setup_t& s, const std::string& host) {
  if (shown(s, host) && !is_masked(s, host)) return host;
  for (const auto& f : s.files)
    if (f.first == host) return f.second;
  const std::string base = host.substr(host.rfind('/') + 1);
  std::string inside = std::string(program_folder) + "/" + base;
  for (int n = 2;; ++n) {
    bool taken = false;
    for (const auto& f : s.files) taken = taken || f.second == inside;
    if (!taken) break;
    inside = std::string(program_folder) + "/" + std::to_string(n) + "/" + base;
  }
  s.files.emplace_back(host, inside);
  return inside;
}

// How many files of the program's folder are placed with it.
constexpr size_t program_dir_files = 10000;

// The regular files of `s.program_dir` (no link followed), placed: under
// /program/NAME in the sandbox, copied below copy_dir/NAME for kind user.
void place_program_dir(sandbox_setup_t& s) {
  namespace fs = std::filesystem;
  const std::string host = real_path(s.program_dir);
  if (host.empty() || host == "/") return;
  const std::string name = host.substr(host.rfind('/') + 1);
  const bool copied = s.kind == sandbox_kind_t::user;
  const std::string top = (copied ? s.copy_dir : std::string(program_folder)) + "/" + name;
  if (copied && (mkdir(top.c_str(), 0755) != 0 || chmod(top.c_str(), 0755) != 0)) return;
  std::error_code e;
  size_t n = 0;
  for (fs::recursive_directory_iterator it(host, fs::directory_options::skip_permission_denied, e),
       end;
       !e && it != end && n < program_dir_files; it.increment(e), ++n) {
    const fs::path& p = it->path();
    const std::string inside = top + "/" + p.lexically_relative(host).string();
    if (it->is_symlink(e)) continue;
    if (it->is_directory(e)) {
      if (copied && (mkdir(inside.c_str(), 0755) != 0 || chmod(inside.c_str(), 0755) != 0))
        it.disable_recursion_pending();
    } else if (it->is_regular_file(e) &&
               (!copied || copy_file(p.string(), inside, 0555, 0, false))) {
      s.files.emplace_back(p.string(), inside);
    }
  }
}

}  // namespace

const char* sandbox_name(sandbox_kind_t kind) { return sandbox_names[static_cast<size_t>(kind)]; }

std::vector<std::string> reference_and_judge_copies(const std::vector<std::string>& dirs) {
  std::set<std::string> found;
  auto consider = [&](const std::string& p) {
    const std::string r = real_path(p);
    if (!r.empty() && is_file(r)) found.insert(r);
  };
  consider(self_path());
  std::vector<std::string> trees = {"/usr", "/usr/local"};
  trees.insert(trees.end(), dirs.begin(), dirs.end());
  for (const char* name : own_names) {
    for (const auto& c : path_candidates(name, getenv("PATH"))) consider(c);
    for (const auto& t : trees)
      for (const char* sub : {"/bin/", "/sbin/", "/libexec/", "/games/", "/local/bin/", "/"})
        consider(t + sub + name);
  }
  return {found.begin(), found.end()};
}

placed_program_t place_program(sandbox_setup_t& s, const std::string& program,
                               const std::string& typed, const std::vector<std::string>& args) {
  placed_program_t p;
  if (s.kind != sandbox_kind_t::none && !s.program_dir.empty() && s.files.empty())
    place_program_dir(s);
  if (s.kind == sandbox_kind_t::user) {
    p.program = copy_for_user(s, program);
    p.argv.push_back(typed.find('/') == std::string::npos ? typed : p.program);
    for (const auto& a : args) {
      const std::string r = a.empty() ? "" : real_path(a);
      p.argv.push_back(r.empty() || !is_file(r) ? a : copy_for_user(s, r));
    }
    return p;
  }
  const bool sandboxed = s.kind == sandbox_kind_t::bwrap;
  if (sandboxed) s.masked = own_copies(s);
  p.program = sandboxed ? place_file(s, program) : program;
  // A name found on PATH keeps its name; a path shows where the program is.
  p.argv.push_back(!sandboxed || typed.find('/') == std::string::npos ? typed : p.program);
  for (const auto& a : args) {
    const std::string r = a.empty() ? "" : real_path(a);
    if (r.empty() || !is_file(r)) {
      p.argv.push_back(a);
    } else if (sandboxed) {
      p.argv.push_back(place_file(s, r));
    } else {
      p.argv.push_back(a[0] == '/' ? a : r);
    }
  }
  return p;
}

placed_program_t place_command(sandbox_setup_t& s, const std::vector<std::string>& command) {
  if (s.kind == sandbox_kind_t::bwrap) s.masked = own_copies(s);
  return {command[0], command};
}

namespace {

// The view that every sandbox of the judge's gives (see sandbox.h), as
// bwrap's arguments, up to the working directory and what starts in it.
std::vector<std::string> view_arguments(const sandbox_setup_t& s, bool user_namespace) {
  const std::string size = std::to_string(s.place_bytes);
  std::vector<std::string> c = {s.bwrap,         "--unshare-ipc", "--unshare-pid",
                                "--unshare-net", "--unshare-uts", "--unshare-cgroup-try"};
  if (user_namespace)
    c.insert(c.end(), {"--unshare-user", "--disable-userns", "--cap-drop", "ALL"});
  c.insert(c.end(), {"--die-with-parent", "--new-session", "--as-pid-1", "--hostname", "localhost",
                     "--clearenv", "--setenv", "PATH", sandbox_path, "--setenv", "HOME",
                     sandbox_home, "--ro-bind", "/usr", "/usr"});
  for (const char* top : runtime_tops) {
    char target[4096];
    ssize_t n = readlink(top, target, sizeof target - 1);
    struct stat st;
    if (n > 0)
      c.insert(c.end(), {"--symlink", std::string(target, static_cast<size_t>(n)), top});
    else if (stat(top, &st) == 0 && S_ISDIR(st.st_mode))
      c.insert(c.end(), {"--ro-bind", top, top});
  }
  struct stat st;
  if (stat("/usr/local", &st) == 0 && S_ISDIR(st.st_mode))
    c.insert(c.end(), {"--size", usr_local_bytes, "--perms", "0755", "--tmpfs", "/usr/local",
                       "--remount-ro", "/usr/local"});
  c.insert(c.end(), {"--perms", "0755", "--dir", "/etc"});
  for (const char* pattern : etc_patterns) {
    glob_t g;
    if (glob(pattern, 0, nullptr, &g) == 0)
      for (size_t i = 0; i < g.gl_pathc; ++i)
        c.insert(c.end(), {"--ro-bind", g.gl_pathv[i], g.gl_pathv[i]});
    globfree(&g);
  }
  c.insert(c.end(), {"--proc", "/proc", "--ro-bind", "/proc/sys", "/proc/sys", "--ro-bind-try",
                     "/proc/sysrq-trigger", "/proc/sysrq-trigger"});
  // A /dev of five devices, read-only but for them and /dev/shm.
  c.insert(c.end(), {"--size", dev_bytes, "--perms", "0755", "--tmpfs", "/dev"});
  for (const char* dev : {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"})
    c.insert(c.end(), {"--dev-bind", dev, dev});
  c.insert(c.end(), {"--symlink", "/proc/self/fd", "/dev/fd", "--symlink", "/proc/self/fd/0",
                     "/dev/stdin", "--symlink", "/proc/self/fd/1", "/dev/stdout", "--symlink",
                     "/proc/self/fd/2", "/dev/stderr", "--dir", "/dev/shm"});
  // Without an IPC namespace per run, the runner removes a run's POSIX
  // message queues from there.
  if (user_namespace) c.insert(c.end(), {"--mqueue", "/dev/mqueue"});
  c.insert(c.end(), {"--remount-ro", "/dev"});
  for (const char* place : sandbox_scratch)
    c.insert(c.end(), {"--size", size, "--perms", "01777", "--tmpfs", place});
  c.insert(c.end(), {"--size", size, "--perms", "0700", "--tmpfs", sandbox_home});
  // The folders on the way to a bound one are the view's own, open to
  // every user (bwrap would make them private, like the grader's own).
  std::set<std::string> made;
  for (const auto& d : s.bind_dirs) {
    for (size_t at = d.find('/', 1); at != std::string::npos; at = d.find('/', at + 1)) {
      const std::string up = d.substr(0, at);
      if (!shown(s, up) && made.insert(up).second)
        c.insert(c.end(), {"--perms", "0755", "--dir", up});
    }
    c.insert(c.end(), {"--ro-bind", d, d});
  }
  return c;
}

void mask(const sandbox_setup_t& s, std::vector<std::string>& c) {
  for (const auto& m : s.masked) c.insert(c.end(), {"--ro-bind", "/dev/null", m});
}

}  // namespace

bool sandbox_keeps_root() { return geteuid() == 0; }

std::vector<std::string> sandbox_command(const sandbox_setup_t& s, int runner_fd,
                                         std::vector<int>& file_fds) {
  std::vector<std::string> c = view_arguments(s, !sandbox_keeps_root());
  for (const auto& f : s.files) {
    const int fd = open(f.first.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      c.insert(c.end(), {"--ro-bind", f.first, f.second});  // bwrap says what is wrong
      continue;
    }
    file_fds.push_back(fd);
    c.insert(c.end(), {"--perms", "0555", "--ro-bind-data", std::to_string(fd), f.second});
  }
  mask(s, c);
  if (!s.writable.first.empty()) c.insert(c.end(), {"--bind", s.writable.first, s.writable.second});
  c.insert(c.end(), {"--perms", "0555", "--ro-bind-data", std::to_string(runner_fd), "/init",
                     "--remount-ro", "/", "--chdir", "/", "--", "/init"});
  return c;
}
