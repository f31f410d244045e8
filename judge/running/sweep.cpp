#include "running/sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "running/owner_tag.h"

namespace {

using stuck_t = std::set<std::pair<dev_t, ino_t>>;

void note_stuck(int fd, const char* name, stuck_t& stuck) {
  struct stat st;
  if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) stuck.insert({st.st_dev, st.st_ino});
}

// One pass over the directory open at fd: removes what it can, and names
// in `subdir` the first directory that is not empty (to go down into).
// True when it removed something.
bool remove_pass(int fd, stuck_t& stuck, std::string& subdir) {
  bool removed = false;
  // A directory the run made closed to itself is opened again; another
  // (one the view made, on the way to a bound folder) keeps its mode.
  if (faccessat(fd, ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0) fchmod(fd, 0700);
  DIR* d = fdopendir(dup(fd));
  if (!d) return false;
  while (struct dirent* e = readdir(d)) {
    const char* name = e->d_name;
    struct stat st;
    if (!strcmp(name, ".") || !strcmp(name, "..") ||
        fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || stuck.count({st.st_dev, st.st_ino}))
      continue;
    const bool dir = S_ISDIR(st.st_mode);
    if (unlinkat(fd, name, dir ? AT_REMOVEDIR : 0) == 0) {
      removed = true;
    } else if (dir && (errno == ENOTEMPTY || errno == EEXIST || errno == EACCES)) {
      subdir = name;
      break;
    } else {
      stuck.insert({st.st_dev, st.st_ino});
    }
  }
  closedir(d);
  return removed;
}

// The directory `subdir` of fd opened (made open to the caller first), or
// -1 with it remembered as stuck.
int enter(int fd, const std::string& subdir, stuck_t& stuck) {
  if (faccessat(fd, subdir.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
    fchmodat(fd, subdir.c_str(), 0700, 0);
  const int sub = openat(fd, subdir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (sub < 0) note_stuck(fd, subdir.c_str(), stuck);
  return sub;
}

// Empties the directory open at fd and closes fd. Works without recursion
// and with one descriptor at a time, so that no depth of nesting can
// exhaust the runner: it goes down into a directory that is not empty and
// back up with "..", and a directory is read again until a pass removes
// nothing more (entries removed while reading may hide others). What
// cannot be removed (a mount point) is remembered and left.
void empty_directory(int fd) {
  std::vector<std::string> down;  // the directories entered, from the top
  stuck_t stuck;
  for (;;) {
    std::string subdir;
    const bool removed = remove_pass(fd, stuck, subdir);
    if (!subdir.empty()) {
      const int sub = enter(fd, subdir, stuck);
      if (sub >= 0) {
        close(fd);
        fd = sub;
        down.push_back(subdir);
      }
      continue;
    }
    if (removed) continue;
    if (down.empty()) break;
    struct stat here;
    fstat(fd, &here);
    const int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    if (up < 0) return;
    fd = up;
    if (unlinkat(fd, down.back().c_str(), AT_REMOVEDIR) != 0)
      stuck.insert({here.st_dev, here.st_ino});
    down.pop_back();
  }
  close(fd);
}

}  // namespace

void remove_directory(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) empty_directory(fd);
  rmdir(path.c_str());
}

bool holds_nothing(int fd) {
  // Two reads of the entries: "." and ".." (any other entry, also one
  // that the first read cannot fit, shows in one of them), then the end.
  alignas(8) char buf[256];
  for (int pass = 0; pass < 2; ++pass) {
    const long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n < 0) return false;
    for (long at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) return false;
      at += e->d_reclen;
    }
    if (n == 0) return true;
  }
  return false;
}

void empty_directory_at(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // Most runs leave nothing: a look that costs two reads.
  if (holds_nothing(fd)) {
    close(fd);
    return;
  }
  lseek(fd, 0, SEEK_SET);
  empty_directory(fd);
}

namespace {

// Every process below `root` in the tree of parents and children.
std::vector<pid_t> descendants(pid_t root) {
  std::vector<pid_t> all, todo = {root};
  while (!todo.empty()) {
    pid_t p = todo.back();
    todo.pop_back();
    std::string task_dir = "/proc/" + std::to_string(p) + "/task";
    DIR* d = opendir(task_dir.c_str());
    if (!d) continue;
    while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      FILE* f = fopen((task_dir + "/" + e->d_name + "/children").c_str(), "re");
      if (!f) continue;
      long child;
      while (fscanf(f, "%ld", &child) == 1) {
        all.push_back(static_cast<pid_t>(child));
        todo.push_back(static_cast<pid_t>(child));
      }
      fclose(f);
    }
    closedir(d);
  }
  return all;
}

}  // namespace

void end_everything(bool whole_namespace, pid_t main, ended_t& main_end) {
  for (;;) {
    if (whole_namespace) {
      kill(-1, SIGKILL);
    } else {
      kill(-main, SIGKILL);
      for (pid_t p : descendants(getpid())) kill(p, SIGKILL);
    }
    int status;
    struct rusage usage;
    pid_t p = wait4(-1, &status, __WALL, &usage);
    if (p < 0) {
      if (errno == EINTR) continue;
      break;  // no child left
    }
    if (p == main && !main_end.reaped) {
      main_end.reaped = true;
      main_end.status = status;
      main_end.usage = usage;
    }
  }
}

namespace {

// The System V objects of the caller's IPC namespace: each kind's list in
// /proc/sysvipc (a line of headings, then "key id ..." per object), how
// one is removed, and who made or owns it.
struct ipc_kind_t {
  const char* file;
  int (*remove)(int id);
  bool (*owned_by)(int id, uid_t owner);
};

template <typename T>
bool owns(const T& perm, uid_t owner) {
  return perm.uid == owner || perm.cuid == owner;
}

const ipc_kind_t ipc_kinds[] = {
    {"/proc/sysvipc/shm", [](int id) { return shmctl(id, IPC_RMID, nullptr); },
     [](int id, uid_t owner) {
       struct shmid_ds d;
       return shmctl(id, IPC_STAT, &d) == 0 && owns(d.shm_perm, owner);
     }},
    {"/proc/sysvipc/msg", [](int id) { return msgctl(id, IPC_RMID, nullptr); },
     [](int id, uid_t owner) {
       struct msqid_ds d;
       return msgctl(id, IPC_STAT, &d) == 0 && owns(d.msg_perm, owner);
     }},
    {"/proc/sysvipc/sem", [](int id) { return semctl(id, 0, IPC_RMID); },
     [](int id, uid_t owner) {
       struct semid_ds d;
       return semctl(id, 0, IPC_STAT, &d) == 0 && owns(d.sem_perm, owner);
     }},
};

// The ids of one kind's objects.
std::vector<int> ipc_ids(const ipc_kind_t& k) {
  std::vector<int> ids;
  FILE* f = fopen(k.file, "re");
  if (!f) return ids;
  char line[512];
  if (fgets(line, sizeof line, f))
    while (fgets(line, sizeof line, f)) {
      long long key = 0;
      int id = -1;
      if (sscanf(line, "%lld %d", &key, &id) == 2) ids.push_back(id);
    }
  fclose(f);
  return ids;
}

// The machine's places that every user may write to.
const char* const shared_places[] = {"/tmp", "/var/tmp", "/dev/shm", "/run/lock", "/var/lock"};

// How deep a walk of a shared place goes, and how many entries it looks
// at, in all, for one walk.
constexpr int shared_depth = 64;
constexpr size_t shared_entries = 200000;

// A walk below the shared places for what `owner` has there: every entry
// of that user, in every folder the user may search (the only ones it
// can have put something in), but `skip`.
struct owner_walk_t {
  uid_t owner;
  place_t skip;
  bool remove;         // remove what it finds; otherwise count its bytes
  uint64_t bytes = 0;  // what it found, counted
  size_t left = shared_entries;
  bool too_deep = false;    // the user's entries go deeper than the walk
  bool below_mine = false;  // in a folder of the user's: everything counts as its
};

// What a file takes: its blocks, or its length where the blocks are not
// counted yet (a file system that allocates late).
uint64_t file_bytes(const struct stat& st) {
  return std::max(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size));
}

bool skipped(const owner_walk_t& w, const struct stat& st) {
  return st.st_dev == w.skip.dev && st.st_ino == w.skip.ino;
}

// The bytes of the tree open at fd (closed here) as the walk counts them.
void count_tree(int fd, owner_walk_t& w, int depth);

// Walks the folder open at fd (closed here).
void walk_owner(int fd, owner_walk_t& w, int depth) {
  std::vector<std::pair<std::string, struct stat>> found;
  if (DIR* d = fdopendir(dup(fd))) {
    while (struct dirent* e = readdir(d)) {
      struct stat st;
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") && w.left > 0 &&
          fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !skipped(w, st)) {
        --w.left;
        found.emplace_back(e->d_name, st);
      }
    }
    closedir(d);
  }
  for (const auto& [name, st] : found) {
    const bool mine = w.below_mine || st.st_uid == w.owner, dir = S_ISDIR(st.st_mode);
    if (mine && w.remove && unlinkat(fd, name.c_str(), 0) == 0) continue;
    if (!dir) {
      if (mine) w.bytes += file_bytes(st);
      continue;
    }
    if (!mine && !permits(st, w.owner, 1)) continue;
    const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    if (mine && w.remove) {
      empty_directory(sub);
      unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    } else if (depth >= shared_depth) {
      w.too_deep = w.too_deep || mine;
      close(sub);
    } else if (mine) {
      count_tree(sub, w, depth + 1);
    } else {
      walk_owner(sub, w, depth + 1);
    }
  }
  close(fd);
}

void count_tree(int fd, owner_walk_t& w, int depth) {
  struct stat st;
  if (fstat(fd, &st) == 0) w.bytes += file_bytes(st);
  const bool was = w.below_mine;
  w.below_mine = true;
  walk_owner(fd, w, depth);
  w.below_mine = was;
}

void walk_places(owner_walk_t& w, const std::vector<std::string>& also) {
  std::vector<std::string> places(std::begin(shared_places), std::end(shared_places));
  places.insert(places.end(), also.begin(), also.end());
  for (const auto& place : places) {
    const int fd = open(place.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) walk_owner(fd, w, 0);
  }
}

// Removes the entries at the top of `dir` that `owner` owns, with all below.
void remove_entries_of(const char* dir, uid_t owner) {
  owner_walk_t w{owner, place_t{}, true};
  const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) walk_owner(fd, w, shared_depth);
}

}  // namespace

std::string private_folder(const std::string& dir, const std::string& name) {
  // "NAME@NAMESPACE-PID-XXXXXX": judges of earlier versions named theirs
  // "NAME-PID-XXXXXX" and clear every such name whose number is no process
  // of theirs, so these names must not start so.
  const std::string prefix = name + "@";
  if (DIR* d = opendir(dir.c_str())) {
    std::vector<std::string> stale;
    while (struct dirent* e = readdir(d))
      if (made_by_ended_process(e->d_name, prefix)) stale.push_back(dir + "/" + e->d_name);
    closedir(d);
    for (const auto& path : stale) {
      struct stat st;
      if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
      umount2(path.c_str(), MNT_DETACH);
      remove_directory(path);
    }
  }
  std::string made = dir + "/" + prefix + owner_tag() + "-XXXXXX";
  return mkdtemp(&made[0]) ? made : "";
}

void end_processes_of(uid_t owner) {
  // As that user, one signal to every process reaches its processes alone,
  // all at once (none can fork meanwhile); the caller reaps its own.
  const pid_t pid = fork();
  if (pid == 0) {
    if (setresgid(owner, owner, owner) != 0 || setresuid(owner, owner, owner) != 0) _exit(1);
    kill(-1, SIGKILL);
    _exit(0);
  }
  while (pid > 0 && waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void remove_ipc_objects_of(uid_t owner) {
  for (const auto& k : ipc_kinds)
    for (int id : ipc_ids(k))
      if (k.owned_by(id, owner)) k.remove(id);
  remove_entries_of("/dev/mqueue", owner);
}

void remove_files_of(uid_t owner, const place_t& keep) {
  owner_walk_t w{owner, keep, true};
  walk_places(w, {});
}

uint64_t bytes_of(uid_t owner, const std::vector<std::string>& also, const place_t& skip) {
  owner_walk_t w{owner, skip, false};
  walk_places(w, also);
  return w.too_deep ? UINT64_MAX : w.bytes;
}

place_t place_of(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

bool permits(const struct stat& st, uint32_t uid, unsigned bits) {
  const unsigned mode = st.st_mode;
  const unsigned granted = st.st_uid == uid ? mode >> 6 : st.st_gid == uid ? mode >> 3 : mode;
  return (granted & bits & 7) != 0;
}

void remove_ipc_objects() {
  empty_directory_at("/dev/mqueue");
  for (const auto& k : ipc_kinds)
    for (int id : ipc_ids(k)) k.remove(id);
}
