#include "running/sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Empties the directory open at fd and closes fd. Works without recursion
// and with one descriptor at a time, so that no depth of nesting can
// exhaust the runner: it goes down into a directory that is not empty and
// back up with "..", and a directory is read again until a pass removes
// nothing more (entries removed while reading may hide others). What
// cannot be removed (a mount point) is remembered and left.
void empty_directory(int fd) {
  std::vector<std::string> down;  // the directories entered, from the top
  std::set<std::pair<dev_t, ino_t>> stuck;
  for (;;) {
    std::string subdir;
    bool removed = false;
    // A directory the run made closed to itself is opened again; another
    // (one the view made, on the way to a bound folder) keeps its mode.
    if (faccessat(fd, ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0) fchmod(fd, 0700);
    if (DIR* d = fdopendir(dup(fd))) {
      while (struct dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (stuck.count({st.st_dev, st.st_ino})) continue;
        if (!S_ISDIR(st.st_mode)) {
          if (unlinkat(fd, name, 0) == 0)
            removed = true;
          else
            stuck.insert({st.st_dev, st.st_ino});
          continue;
        }
        if (unlinkat(fd, name, AT_REMOVEDIR) == 0) {
          removed = true;
          continue;
        }
        if (errno == ENOTEMPTY || errno == EEXIST || errno == EACCES) {
          subdir = name;
          break;
        }
        stuck.insert({st.st_dev, st.st_ino});
      }
      closedir(d);
    }
    if (!subdir.empty()) {
      if (faccessat(fd, subdir.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        fchmodat(fd, subdir.c_str(), 0700, 0);
      int sub = openat(fd, subdir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat st;
      if (sub >= 0 && fstat(sub, &st) == 0) {
        close(fd);
        fd = sub;
        down.push_back(subdir);
        continue;
      }
      if (sub >= 0) close(sub);
      if (fstatat(fd, subdir.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        stuck.insert({st.st_dev, st.st_ino});
      continue;
    }
    if (removed) continue;
    if (down.empty()) break;
    struct stat here;
    fstat(fd, &here);
    int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

void empty_directory_at(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) empty_directory(fd);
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

// Removes the entries at the top of `dir` that `owner` owns, with all below.
void remove_entries_of(const char* dir, uid_t owner) {
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<std::string> names;
  if (DIR* d = fdopendir(dup(fd))) {
    while (struct dirent* e = readdir(d)) {
      struct stat st;
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") &&
          fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == owner)
        names.push_back(e->d_name);
    }
    closedir(d);
  }
  for (const auto& name : names) {
    if (unlinkat(fd, name.c_str(), 0) == 0) continue;
    int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) empty_directory(sub);
    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
  close(fd);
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

void remove_files_of(uid_t owner) {
  for (const char* place : {"/tmp", "/var/tmp", "/dev/shm", "/run/lock", "/var/lock"})
    remove_entries_of(place, owner);
}

void remove_ipc_objects() {
  empty_directory_at("/dev/mqueue");
  for (const auto& k : ipc_kinds)
    for (int id : ipc_ids(k)) k.remove(id);
}
