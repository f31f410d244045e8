// What a run leaves behind, swept away: every process it started and every
// file it wrote.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// How the main process of a run ended, once it is reaped.
struct ended_t {
  bool reaped = false;
  int status = 0;
  struct rusage usage;
};

// Ends every process that the run started and reaps them all, the main
// process among them unless it was reaped before (then main_end gets its
// status). With `whole_namespace` the caller is the first process of a
// process namespace that holds nothing but the run, and one signal to
// every process reaches them all; otherwise the run's session and every
// process below the caller are ended (all that a run leaves become the
// caller's children, as it is their subreaper), as often as needed until
// none is left.
void end_everything(bool whole_namespace, pid_t main, ended_t& main_end);

// Removes every System V shared memory segment, message queue and
// semaphore set of the caller's IPC namespace that it may remove, and the
// POSIX message queues in /dev/mqueue where that is mounted.
void remove_ipc_objects();

// A file or folder, by device and inode; {0, 0} for none.
struct place_t {
  dev_t dev = 0;
  ino_t ino = 0;
};
place_t place_of(const std::string& path);

// For runs and builds as a user of their own (`owner`), outside any
// namespace: ends every process of that user (the builds', which have no
// subreaper of their own; a run's processes are the runner's to end),
// removes its System V objects and POSIX message queues, and every file
// and folder it has anywhere below the machine's places that everyone may
// write to (/tmp, /var/tmp, /dev/shm, /run/lock, /var/lock), in every
// folder there that the user may search, but `keep` (a build's own
// folder). The caller is root and the user is the caller's alone
// (uid_claim.h).
void end_processes_of(uid_t owner);
void remove_ipc_objects_of(uid_t owner);
void remove_files_of(uid_t owner, const place_t& keep = {});

// The bytes (in blocks, as the disk holds them) that `owner` has below the
// same places and the folders `also`, but `skip`, everything below a
// folder of that user's counted as the user's; UINT64_MAX when its entries
// go deeper than a walk looks.
uint64_t bytes_of(uid_t owner, const std::vector<std::string>& also, const place_t& skip);

// Whether the user `uid` (its group of the same number, no other group)
// has one of the permissions `bits` (4 read, 2 write, 1 execute or
// search) on a file of status `st`.
bool permits(const struct stat& st, uint32_t uid, unsigned bits);

// A private folder in `dir` for the calling process:
// "dir/NAME@NAMESPACE-PID-XXXXXX" (owner_tag.h) made as mkdtemp makes it,
// or "" with errno. Such folders of processes of this namespace that have
// ended (a judge killed while it built or ran) are removed first, with the
// file system mounted on one, if any.
std::string private_folder(const std::string& dir, const std::string& name);

// Removes everything inside the directory `path` (which must not be a
// symbolic link), or the directory with it.
void empty_directory_at(const char* path);

// Whether the directory open at fd, read from its start, holds nothing but
// "." and ".." (false also where it cannot be read); the read position is
// left anywhere. The fast path of empty_directory_at.
bool holds_nothing(int fd);
void remove_directory(const std::string& path);
