/*
 * Decides how runs and builds are kept apart from the machine, and reports what of that works
 * here. choose_isolation settles the sandbox kind and the control group in a worker_setup_t;
 * choose_build_isolation does the like for builds and confirms bwrap with a trial build. For runs
 * under a user of their own, keep_from_runs searches for files that user could reach and refuses
 * to go on while there are some. check_isolation makes the same choice, tries it with real runs
 * and writes the report; its helpers share the setup, whose kind they may lower, and the flag
 * `complete`.
 */
#include "running/isolation.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "running/build.h"
#include "running/program_path.h"
#include "running/sweep.h"
#include "running/syscall_filter.h"
#include "util/clock.h"
#include "util/files.h"

namespace {

// A file that cannot be opened gives an empty line, so bwrap_hint adds nothing for a setting this
// kernel does not have.
std::string read_line(const char* path) {
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  return line;
}

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// Goes by traces that container engines leave: a marker file, or their name in the control group
// of process 1. It serves only to word a hint, so a wrong answer changes no choice.
bool in_container() {
  if (exists("/.dockerenv") || exists("/run/.containerenv")) return true;
  std::ifstream f("/proc/1/cgroup");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return all.find("docker") != std::string::npos || all.find("kubepods") != std::string::npos ||
         all.find("lxc") != std::string::npos;
}

const char not_installed_text[] =
    "bwrap is not installed (Debian, Ubuntu: apt-get install bubblewrap)";
const char not_root_text[] =
    "the judge is not root, and only root can give each run a user of its own";
const char no_cgroup_text[] =
    "no control group for the judge: memory is limited as address space and processes are not "
    "limited (run as root, or in a group delegated to the user, e.g. systemd-run --user --scope -p "
    "Delegate=yes tamrilo8-hw12k-judge ...)";

// One run of /bin/true through a worker set up as `setup`: "" or what failed.
std::string try_worker(worker_setup_t setup) {
  // setup is a copy, so the caller's program and arguments stay as they were.
  setup.program = real_path("/bin/true");
  setup.argv = {"true"};
  worker_t w(setup);
  std::string error;
  // An empty result means success to the callers, so a failure that left no text needs words here.
  if (!w.start(error)) return error.empty() ? "the runner did not start" : error;
  run_t run;
  if (!w.run("", run, error)) return error;
  // The worker may do its part and the program still fail, so the run's own start and exit status
  // are looked at too.
  if (!run.started || run.outcome.status != 0) return "a run of /bin/true failed";
  return "";
}

// The name of the user of `uid` in /etc/passwd, or "". Read as a file: a
// statically linked judge cannot ask the C library's user database.
std::string passwd_user(uint32_t uid) {
  std::ifstream f("/etc/passwd");
  for (std::string line; std::getline(f, line);) {
    // The colons after the name, the password and the uid. In "daemon:x:1:1:..." they are at 6, 8
    // and 10, so the uid is the one character at 9.
    const size_t a = line.find(':'), b = line.find(':', a + 1), c = line.find(':', b + 1);
    if (c != std::string::npos && line.substr(b + 1, c - b - 1) == std::to_string(uid))
      return line.substr(0, a);
  }
  return "";
}

std::string seconds_text(double s) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.2f s", s);
  return buf;
}

// What protects the runs' user, the kernel's state, the runner and the
// time limit here.
std::string protection_text(const worker_setup_t& setup, const limits_t& limits, bool& complete) {
  // `complete` is only ever lowered here, never set to true: what an earlier part of the report
  // found missing must stay counted.
  std::string t;
  const bool sandboxed = setup.sandbox.kind == sandbox_kind_t::bwrap;
  if (setup.sandbox.kind == sandbox_kind_t::user) {
    const std::string owner = passwd_user(setup.run_uid);
    t += "user: each run as uid " + std::to_string(setup.run_uid) +
         " (or the first number below it that no other runner holds)" +
         (!owner.empty() ? ", which is the user " + owner + "'s: not a user of its own"
                         : std::string(" (no entry of /etc/passwd)")) +
         ", without capabilities\n";
    t += "kernel state: each run with a session keyring of its own, and an IPC namespace where\n"
         "  the kernel grants one; every process and IPC object of its user is removed after it\n";
  } else if (sandboxed && sandbox_keeps_root()) {
    // The judge is root and bwrap keeps that, so the run is given run_uid rather than a user
    // namespace of the judge's own user.
    const std::string owner = passwd_user(setup.run_uid);
    t += "user: each run as uid " + std::to_string(setup.run_uid) +
         " (or the first number below it that no other runner holds)" +
         (!owner.empty() ? ", which is the user " + owner + "'s: not a user of its own"
                         : std::string(" (no entry of /etc/passwd)")) +
         ", without capabilities\n";
    // A uid with an entry in /etc/passwd belongs to somebody, whose files and processes the run
    // would share.
    if (!owner.empty()) complete = false;
    t += "kernel state: each run with an IPC namespace and a session keyring of its own\n";
  } else if (sandboxed) {
    t += "user: the judge's own (uid " + std::to_string(getuid()) +
         "), without capabilities, in a user namespace of its own\n";
    t += "kernel state: each run with a session keyring of its own; the IPC objects of a run\n"
         "  (System V, POSIX message queues) are removed after it\n";
  } else {
    complete = false;
    t += "user: the judge's own (uid " + std::to_string(getuid()) + "), with its rights\n";
    t += "kernel state: each run with a session keyring of its own; the machine's IPC objects\n";
  }
  if (!syscall_filter_works()) {
    complete = false;
    t += "system calls: not filtered (the kernel takes no filter here, or there is none for this "
         "architecture)\n";
  } else {
    t += "system calls: the key store, tracing, kernel modules, mounting, new user namespaces\n"
         "  and the like fail with EPERM\n";
  }
  // A control group is made just to learn whether it counts processor time (cpu_fd is open), and
  // is removed before any run. The answer picks the wording below: time of all the run's
  // processes, or only of those the run waited for.
  cgroup_t probe;
  std::string why_not;
  const bool cpu = setup.cgroup &&
                   cgroup_create(limits.memory_bytes, limits.processes, 0, 0, probe, why_not) &&
                   probe.cpu_fd >= 0;
  cgroup_remove(probe);
  t += "time: " + seconds_text(limits.time_seconds) + " of processor time " +
       (cpu ? "of all the run's processes (control group)"
            : "of the run's process and the children it waited for") +
       "; " + seconds_text(limits.wall_seconds()) + " of wall time\n";
  if (setup.cgroup) {
    t += "runner: outside the runs' control group, which alone runs out of memory\n";
  } else {
    complete = false;
    t += "runner: shares the runs' memory (no control group): a run can have it ended\n";
  }
  return t;
}

bool open_to(const struct stat& st, uint32_t uid, unsigned bits) { return permits(st, uid, bits); }

// Whether `uid` can reach the absolute `path` by name: "/" and every
// folder on the way searchable.
bool reachable(const std::string& path, uint32_t uid) {
  // Takes the folders above the last name one by one: for /home/ann/x it tests /home and
  // /home/ann, then "/" after the loop. x itself is left to the caller.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    struct stat st;
    const std::string dir = end == std::string::npos ? "/" : path.substr(0, end);
    if (end == std::string::npos) break;
    if (stat(dir.c_str(), &st) != 0 || !open_to(st, uid, 1)) return false;
  }
  struct stat root;
  return stat("/", &root) == 0 && open_to(root, uid, 1);
}

// The build that tries bwrap for builds: its time and output limits.
constexpr double trial_build_seconds = 60;
constexpr size_t trial_build_bytes = 64 << 10;

// How far a look below one folder goes: the entries seen.
constexpr size_t private_look_entries = 200000;

// What of `path` (reachable by `uid`) that user may read, change or run,
// or list: the topmost of each such tree. Below a folder the user may pass
// through without listing, every entry is looked at.
void find_open(const std::string& path, uint32_t uid, std::vector<std::string>& found,
               size_t& left) {
  struct stat st;
  // A symbolic link is passed over: its own mode says nothing about access, and following it could
  // lead round in circles or out of the tree.
  if (left == 0 || lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  // The count is shared by the whole walk through the reference, so a wide folder uses up what its
  // neighbours could have had.
  --left;
  if (!S_ISDIR(st.st_mode)) {
    if (open_to(st, uid, 7)) found.push_back(path);
    return;
  }
  // An open folder is reported as a whole and not entered, which keeps the list to one line for
  // each tree.
  if (open_to(st, uid, 4 | 2)) {
    found.push_back(path);
    return;
  }
  // A user who may not search the folder can reach nothing below it by name, whatever the modes
  // there are.
  if (!open_to(st, uid, 1)) return;
  // The judge does the listing, with its own rights: the runs' user may be unable to list this
  // folder and still open an entry whose name it knows.
  DIR* d = opendir(path.c_str());
  if (!d) return;
  // The names are gathered and the folder closed before going deeper, so that the descriptors in
  // use do not grow with the depth.
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  for (const auto& n : names) find_open((path == "/" ? "" : path) + "/" + n, uid, found, left);
}

// Quotes for the shell, since the result goes into a chmod command to be pasted. A quote inside
// closes the string, stands escaped and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The grader's home: $HOME and the home that /etc/passwd gives its user.
std::vector<std::string> grader_homes() {
  // The two homes may differ, for instance where $HOME was changed for this process, so both are
  // kept; open_to_runs drops one that repeats.
  std::vector<std::string> homes;
  if (const char* h = getenv("HOME"); h && *h) homes.push_back(h);
  std::ifstream f("/etc/passwd");
  for (std::string line; std::getline(f, line);) {
    std::vector<std::string> fields;
    // With `<=` an empty last field is still taken: "a:" gives "a" and "". The loop ends because
    // the last field sets `next` to the line's size, and `at` to one past it.
    for (size_t at = 0, next; at <= line.size(); at = next + 1) {
      next = line.find(':', at);
      if (next == std::string::npos) next = line.size();
      fields.push_back(line.substr(at, next - at));
    }
    // Field 2 is the uid and field 5 the home, so a line with fewer than six fields is passed
    // over.
    if (fields.size() >= 6 && fields[2] == std::to_string(getuid())) homes.push_back(fields[5]);
  }
  return homes;
}

// The usual places where other copies of the reference or the judge may
// lie (a build tree, an unpacked package), beside the working folder; how
// deep, how many entries and how long the look goes.
const char* const usual_places[] = {"/tmp", "/var/tmp", "/home",     "/root",
                                    "/opt", "/srv",     "/usr/local"};
constexpr int copies_depth = 8;
constexpr size_t copies_entries = 400000;
constexpr double copies_seconds = 10;

// Whether the files at `a` and `b` (of one size) hold the same bytes.
bool same_bytes(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  char x[65536], y[65536];
  while (fa && fb) {
    fa.read(x, sizeof x);
    fb.read(y, sizeof y);
    // The last block is usually a short one, so the counts are compared as well, and only the
    // bytes really read.
    if (fa.gcount() != fb.gcount() || memcmp(x, y, static_cast<size_t>(fa.gcount())) != 0)
      return false;
  }
  // Both must have come to their end. A file that could not be opened has failed without reaching
  // it, and so counts as different.
  return fa.eof() && fb.eof();
}

// A look for files that `uid` may read whose size and bytes are those of a
// known copy.
struct copy_look_t {
  uint32_t uid;
  std::vector<std::pair<off_t, std::string>> known;  // size, path
  std::set<std::string> skip;                        // the known copies themselves
  std::vector<std::string> found;
  // One count and one deadline for all the places together, so a large early place leaves less for
  // those after it.
  size_t left = copies_entries;
  // Set once, before the first place is entered, in the terms of now().
  double deadline;
};

void look_for_copies(const std::string& dir, int depth, copy_look_t& l) {
  // A folder that cannot be opened is passed over without a word; the look goes on with the
  // others.
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  for (const auto& n : names) {
    // Tested at every entry and on every level, so once either limit is met the whole recursion
    // unwinds without entering another folder.
    if (l.left == 0 || now() > l.deadline) return;
    --l.left;
    const std::string path = (dir == "/" ? "" : dir) + "/" + n;
    struct stat st;
    // Links are not followed, so the walk cannot loop, and a link to a known copy is not taken for
    // another copy.
    if (lstat(path.c_str(), &st) != 0) continue;
    // A place is at depth 0, so folders up to eight levels below it are listed. One that is
    // deeper, or that the user may not search, falls through to the next test and is dropped there
    // as no regular file.
    if (S_ISDIR(st.st_mode) && depth < copies_depth && open_to(st, l.uid, 1)) {
      look_for_copies(path, depth + 1, l);
      continue;
    }
    if (!S_ISREG(st.st_mode) || !open_to(st, l.uid, 4) || l.skip.count(path)) continue;
    // The size is compared first, so that only the few files of equal size are read. One match is
    // enough, and the break keeps the path from being listed twice.
    for (const auto& k : l.known)
      if (k.first == st.st_size && same_bytes(path, k.second)) {
        l.found.push_back(path);
        break;
      }
  }
}

// The known copies' sizes and paths: the judge's own file, those on PATH
// and in the usual trees, and a reference built beside the judge.
std::vector<std::string> known_copies(const std::vector<std::string>& bind_dirs) {
  std::vector<std::string> known = reference_and_judge_copies(bind_dirs);
  const std::string self = self_path();
  const std::string dir = self.substr(0, self.rfind('/'));
  // A judge at /x/bin/judge has its reference looked for in /x/bin and in /x. What does not
  // resolve is left out.
  for (const std::string& p : {dir + "/tamrilo8-hw12k-genref", dir + "/../tamrilo8-hw12k-genref"}) {
    const std::string r = real_path(p);
    if (!r.empty()) known.push_back(r);
  }
  return known;
}

}  // namespace

// Collects the sizes and paths of the known copies, then walks the usual places and the working
// folder for files with the same bytes. The look is bounded in depth, entries and time, so an
// empty answer means that none was found within those bounds.
std::vector<std::string> other_copies(uint32_t uid, const std::vector<std::string>& bind_dirs) {
  copy_look_t l{uid, {}, {}, {}, copies_entries, now() + copies_seconds};
  for (const auto& k : known_copies(bind_dirs)) {
    struct stat st;
    // An empty file is no use as a pattern: every other empty file would match it.
    if (stat(k.c_str(), &st) == 0 && st.st_size > 0) {
      l.known.emplace_back(st.st_size, k);
      l.skip.insert(k);
    }
  }
  if (l.known.empty()) return {};
  std::vector<std::string> places(std::begin(usual_places), std::end(usual_places));
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) places.push_back(cwd);
  // Holds resolved paths, so a place named twice, or once through a link, is walked once.
  std::set<std::string> seen;
  for (const auto& p : places) {
    const std::string r = real_path(p);
    struct stat st;  // the place itself too must let the user in
    if (!r.empty() && seen.insert(r).second && reachable(r, uid) && stat(r.c_str(), &st) == 0 &&
        open_to(st, uid, 1))
      look_for_copies(r, 0, l);
  }
  // One place may lie inside another, such as a working folder under /tmp, and its copies are then
  // found twice. unique drops only neighbours, hence the sort.
  std::sort(l.found.begin(), l.found.end());
  l.found.erase(std::unique(l.found.begin(), l.found.end()), l.found.end());
  return l.found;
}

// Lists what `uid` can open at or below the given paths. Each is resolved first, so that the test
// of the way there is made on the real folders and not on a link's.
std::vector<std::string> open_to_runs(uint32_t uid, const std::vector<std::string>& paths) {
  std::vector<std::string> found;
  std::set<std::string> seen;
  for (const auto& p : paths) {
    const std::string r = real_path(p);
    // When a folder on the way is closed to the user, nothing below can be opened by name, and the
    // walk is spared.
    if (r.empty() || !seen.insert(r).second || !reachable(r, uid)) continue;
    // Each path starts with a full count, unlike the look for copies, which has one for all.
    size_t left = private_look_entries;
    find_open(r, uid, found, left);
  }
  return found;
}

// Gathers what runs must not reach and fails with one chmod line for each thing that is open to
// them. On success it also changes the file mode mask of the whole process, so it has to come
// before the judge makes files that runs must not read.
bool keep_from_runs(const worker_setup_t& setup, std::string& error) {
  std::vector<std::string> paths = reference_and_judge_copies(setup.sandbox.bind_dirs);
  for (const auto& h : grader_homes()) paths.push_back(h);
  paths.insert(paths.end(), setup.private_paths.begin(), setup.private_paths.end());
  std::vector<std::string> open = open_to_runs(setup.run_uid, paths);
  // These need no further test: the look for copies takes only files the user can read, in places
  // it can reach.
  for (const auto& c : other_copies(setup.run_uid, setup.sandbox.bind_dirs)) open.push_back(c);
  if (!open.empty()) {
    error = "--sandbox user: the runs' user (uid " + std::to_string(setup.run_uid) +
            ") could reach what it must not (a copy of the reference or the judge, known or found "
            "in the usual places, the grader's home, the judge's output); change the modes and "
            "judge again:";
    for (const auto& p : open) error += "\n  chmod o-rwx " + quoted(p);
    return false;
  }
  // What the judge writes from now on is its own alone.
  umask(077);
  return true;
}

// Only root can start a run under another uid, so anybody else is left with no sandbox at all.
sandbox_kind_t without_bwrap() {
  return geteuid() == 0 ? sandbox_kind_t::user : sandbox_kind_t::none;
}

// Settles how builds are isolated. A kind asked for by name must work or the call fails with
// `error` set; the automatic choice steps down to what without_bwrap gives and still succeeds.
bool choose_build_isolation(sandbox_kind_t want, const std::vector<std::string>& bind_dirs,
                            uint32_t build_uid, uint64_t tmp_bytes, sandbox_setup_t& s,
                            std::string& error) {
  // Starts afresh, so nothing of an earlier choice stays. For `none` the defaults are the whole
  // answer, without even the build's uid.
  s = sandbox_setup_t{};
  if (want == sandbox_kind_t::none) return true;
  s.build_uid = build_uid;
  const bool by_name = want == sandbox_kind_t::bwrap || want == sandbox_kind_t::strict;
  const std::string asked = std::string("--sandbox ") + sandbox_name(want);
  if (want == sandbox_kind_t::user) {
    s.kind = without_bwrap();
    if (s.kind == sandbox_kind_t::user) return true;
    error = std::string("--sandbox user: ") + not_root_text;
    return false;
  }
  s.bwrap = find_in_path("bwrap", getenv("PATH"));
  if (s.bwrap.empty()) {
    if (by_name) error = asked + ": bwrap is not installed";
    s.kind = without_bwrap();
    // Fails only where bwrap was asked for by name; otherwise the replacement set just above
    // stands.
    return !by_name;
  }
  s.kind = sandbox_kind_t::bwrap;
  s.place_bytes = tmp_bytes;
  for (const auto& d : bind_dirs) {
    const std::string r = real_path(d);
    if (!r.empty()) s.bind_dirs.push_back(r);
  }
  // mkdtemp writes the name it chose over the X's, so the string has to be one that can be
  // changed.
  std::string dir = temp_dir() + "/judge-build-check-XXXXXX";
  if (!mkdtemp(&dir[0])) return true;
  // That bwrap is installed does not mean that it can start, for the kernel may refuse it
  // namespaces; so a build of nothing but `true` is tried.
  const build_result_t b = run_build(s, dir, {"true"}, trial_build_seconds, trial_build_bytes);
  rmdir(dir.c_str());
  if (b.ok) return true;
  if (by_name) {
    // The first line of the output is enough here. Without a newline find gives npos, and substr
    // then keeps the whole text.
    error = asked + ": bwrap cannot start here: " + b.output.substr(0, b.output.find('\n'));
    return false;
  }
  s.kind = without_bwrap();
  return true;
}

// Without a control group the number holds only where a run's processes are told apart from the
// judge's others: by a user of its own, or by the user namespace that bwrap makes for a judge that
// is not root.
bool processes_limited(const worker_setup_t& setup) {
  return setup.cgroup || setup.sandbox.kind == sandbox_kind_t::user ||
         (setup.sandbox.kind == sandbox_kind_t::bwrap && getuid() != 0);
}

// Stores the resolved folders but names the one the caller wrote in the error. Folders before a
// bad one have already been added when it fails.
bool bind_directories(const std::vector<std::string>& dirs, sandbox_setup_t& sandbox,
                      std::string& error) {
  for (const auto& d : dirs) {
    const std::string r = real_path(d);
    struct stat st;
    if (r.empty() || stat(r.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = "--bind " + d + ": not a directory";
      return false;
    }
    sandbox.bind_dirs.push_back(r);
  }
  return true;
}

// Adds to bwrap's own message each known cause that is found here; several may apply at once. The
// two settings for unprivileged users are passed over for root, while a maximum of 0 namespaces
// stops root as well.
std::string bwrap_hint(const std::string& wrote) {
  std::string hint = wrote;
  if (read_line("/proc/sys/kernel/unprivileged_userns_clone") == "0" && getuid() != 0)
    hint +=
        "; unprivileged user namespaces are turned off (sysctl kernel.unprivileged_userns_clone=1)";
  if (read_line("/proc/sys/user/max_user_namespaces") == "0")
    hint += "; user namespaces are turned off (sysctl user.max_user_namespaces=10000)";
  if (read_line("/proc/sys/kernel/apparmor_restrict_unprivileged_userns") == "1" && getuid() != 0)
    hint +=
        "; AppArmor restricts unprivileged user namespaces (give bwrap an AppArmor profile that "
        "allows "
        "userns, or sysctl kernel.apparmor_restrict_unprivileged_userns=0)";
  if (in_container())
    hint +=
        "; this is a container: it needs the right to make namespaces (e.g. docker run "
        "--privileged, or "
        "--security-opt seccomp=unconfined --security-opt apparmor=unconfined --cap-add SYS_ADMIN)";
  return hint;
}

// Settles the sandbox kind and whether there is a control group. What was asked for by name and
// cannot be had goes to `error` and fails the call; what the judge can do without goes to
// `missing`, and the call succeeds. setup.limits must be filled in before, since the trial group
// is made with them.
bool choose_isolation(sandbox_kind_t want, worker_setup_t& setup, std::vector<std::string>& missing,
                      std::string& error) {
  setup.sandbox.kind = sandbox_kind_t::none;
  if (want == sandbox_kind_t::user) {
    if (geteuid() != 0) {
      error = std::string("--sandbox user: ") + not_root_text;
      return false;
    }
    setup.sandbox.kind = sandbox_kind_t::user;
  } else if (want != sandbox_kind_t::none) {
    setup.sandbox.bwrap = find_in_path("bwrap", getenv("PATH"));
    if (!setup.sandbox.bwrap.empty()) {
      // Being on PATH is all that is asked here; whether bwrap starts shows at the first worker.
      setup.sandbox.kind = sandbox_kind_t::bwrap;
    } else if (want == sandbox_kind_t::automatic) {
      missing.push_back(not_installed_text);
      setup.sandbox.kind = without_bwrap();
    } else {
      error = std::string("--sandbox ") + sandbox_name(want) + ": " + not_installed_text;
      return false;
    }
  }
  // Made and removed at once, only to learn whether a group with these limits can be had.
  cgroup_t probe;
  std::string why_not;
  setup.cgroup =
      cgroup_create(setup.limits.memory_bytes, setup.limits.processes, 0, 0, probe, why_not);
  cgroup_remove(probe);
  if (!setup.cgroup) {
    // strict is the one level that does not go on without a control group.
    if (want == sandbox_kind_t::strict) {
      error = std::string("--sandbox strict: ") + no_cgroup_text + ": " + why_not;
      return false;
    }
    missing.push_back(no_cgroup_text);
  }
  return true;
}

namespace {

// What of bwrap works here, for --check-sandbox; where it cannot start,
// setup's kind becomes what replaces it.
std::string bwrap_lines(const limits_t& limits, const std::vector<std::string>& bind_dirs,
                        worker_setup_t& setup, bool& complete) {
  std::string t;
  // Only the automatic choice comes here without bwrap: by name, choose_isolation has already
  // failed.
  if (setup.sandbox.kind != sandbox_kind_t::bwrap) {
    complete = false;
    return std::string("sandbox: ") + not_installed_text + "\n";
  }
  const std::string failed = try_worker(setup);
  if (!failed.empty()) {
    complete = false;
    // The lines that follow in the report are written from this kind, so they describe what
    // replaces bwrap.
    setup.sandbox.kind = without_bwrap();
    return "sandbox: bwrap cannot start here: " + bwrap_hint(failed) + "\n";
  }
  t += "sandbox: bwrap (" + setup.sandbox.bwrap + "): works\n";
  t += "  a run sees: /usr (without /usr/local), /bin, /sbin, /lib* read-only; a few files of "
       "/etc;\n"
       "  /dev with null, zero, full, random, urandom; its own /proc; the program and the "
       "files\n"
       "  its arguments name, read-only under /program";
  for (const auto& d : bind_dirs) t += "; " + d;
  // The shift by 20 gives whole megabytes, rounded down: 268435456 bytes are shown as 256 MB.
  t += "\n  writable: its working directory (also its home), /tmp and /dev/shm, " +
       std::to_string(limits.place_bytes >> 20) + " MB each, emptied after every run\n";
  t += "  no network, no other process of the machine, no host file but those above;\n"
       "  every copy of the reference and the judge is masked\n";
  return t;
}

// What of runs as a user of their own works here, or that runs have no
// sandbox, for --check-sandbox.
std::string user_lines(const limits_t& limits, worker_setup_t& setup) {
  if (setup.sandbox.kind == sandbox_kind_t::none) return "sandbox: none\n";
  // With bwrap in use bwrap_lines has said it all, so nothing is added.
  if (setup.sandbox.kind != sandbox_kind_t::user) return "";
  const std::string failed = try_worker(setup);
  if (!failed.empty()) {
    // The later parts of the report then speak of runs without a sandbox, and protection_text
    // counts that as a piece missing.
    setup.sandbox.kind = sandbox_kind_t::none;
    return "sandbox: none: runs as a user of their own cannot start here: " + failed + "\n";
  }
  std::string t =
      "sandbox: user: each run as a user of its own, without namespaces\n"
      "  a run sees the machine's files as any user does, and its processes; it has the\n"
      "  network; its program and the files its arguments name are copies in a folder of\n"
      "  the judge's; writable: its working directory (also its home and TMPDIR) and the\n"
      "  machine's shared places (/tmp, /dev/shm, ...), where what it made is removed\n"
      "  after it; each file at most " +
      std::to_string(limits.output_bytes >> 20) + " MB\n";
  std::string closed;
  // The same check as before judging, its change of the file mode mask included. The error opens
  // with "--sandbox user: ", which is cut off at the first ": " because the report has named the
  // sandbox already.
  if (!keep_from_runs(setup, closed))
    t += "  " + closed.substr(closed.find(": ") + 2) + "\n";
  else
    t += "  no copy of the reference or the judge, nothing of the grader's home is open to it\n";
  return t;
}

// How memory, processes and file size are limited here, for --check-sandbox.
std::string limit_lines(const limits_t& limits, const worker_setup_t& setup, bool& complete) {
  const std::string mb = " MB";
  std::string t;
  // A group counts the memory that all the run's processes really use together. The address space
  // limit holds for each process by itself, so several can use more between them, and the report
  // is then not complete.
  if (setup.cgroup) {
    t += "memory: counted as resident memory by a control group, " +
         std::to_string(limits.memory_bytes >> 20) + mb + " per run\n";
    t += "processes: at most " + std::to_string(limits.processes) +
         " processes and threads per run\n";
  } else {
    complete = false;
    t += "memory: limited as address space, " + std::to_string(limits.memory_bytes >> 20) + mb +
         " per process\n";
    t += std::string("processes: ") +
         (processes_limited(setup)
              ? "at most " + std::to_string(limits.processes) + " per run (" +
                    (setup.sandbox.kind == sandbox_kind_t::user ? "a user of its own"
                                                                : "user namespace") +
                    ")\n"
              : "not limited\n");
    t += std::string("  ") + no_cgroup_text + "\n";
  }
  return t + "file size: at most " + std::to_string(limits.output_bytes >> 20) + mb + "\n";
}

}  // namespace

// Builds the report in a fixed order: the choice, the trial runs, then the limits and protections.
// The trials may lower setup's kind, and the later parts read it, so they cannot be moved ahead.
std::string check_isolation(const limits_t& limits, const std::vector<std::string>& bind_dirs,
                            uint32_t run_uid, sandbox_kind_t want, bool& complete) {
  // Starts as true and is only lowered from here on, by whichever part finds something missing.
  complete = true;
  worker_setup_t setup;
  setup.limits = limits;
  setup.run_uid = run_uid;
  setup.sandbox.bind_dirs = bind_dirs;
  setup.sandbox.place_bytes = limits.place_bytes;
  setup.tmp_dir = temp_dir();
  std::vector<std::string> missing;
  std::string error;
  // Nothing can be tried without a choice, so the report ends with the reason.
  if (!choose_isolation(want, setup, missing, error)) {
    complete = false;
    return "sandbox: " + error + "\nnot sealed: see above for what is missing\n";
  }
  // bwrap's lines where it was asked for or is the judge's own choice.
  const bool by_level = want == sandbox_kind_t::user || want == sandbox_kind_t::none;
  std::string t = by_level ? "" : bwrap_lines(limits, bind_dirs, setup, complete);
  // Has to follow bwrap_lines: when bwrap could not start, this is where its replacement is tried
  // and described.
  t += user_lines(limits, setup);
  t += limit_lines(limits, setup, complete);
  t += protection_text(setup, limits, complete);
  t += complete ? "sealed: every piece is in place\n"
                : "not sealed: see above for what is missing\n";
  return t;
}
