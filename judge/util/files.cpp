/*
 * Reads, writes, copies and replaces files, using direct system calls where links, modes or
 * partial transfers matter and streams or stdio elsewhere. Functions that take an error string set
 * it when they return false; the others report failure by false or an empty string alone. The
 * calls share no state but the counter in replace_file, and lock_folder depends on own_folder to
 * accept its result.
 */
#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
  FILE* f = fopen(path.c_str(), "wb");
  bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what stdio still buffers, so a full disk may show only here.
  if (f && fclose(f) != 0) ok = false;
  if (!ok) error = path + ": cannot be written: " + strerror(errno);
  return ok;
}

bool make_folder(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  // With an error_code these calls report through e instead of throwing. An existing folder passes
  // through create_directories without an error.
  std::error_code e;
  if (fs::exists(path, e) && !fs::is_directory(path, e))
    e = std::make_error_code(std::errc::not_a_directory);
  else
    fs::create_directories(path, e);
  if (e) error = path + ": " + e.message();
  return !e;
}

bool replace_file(const std::string& path, const std::string& bytes, std::string& error) {
  // A name of this process's own beside the file; its mode as any new file's.
  static std::atomic<unsigned> made{0};
  // The process number separates processes and the counter separates calls: the first call in
  // process 812 for "a" uses "a.new-812-0". The same folder keeps the rename within one file
  // system.
  const std::string temp = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(made++);
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    done += ok ? static_cast<size_t>(n) : 0;
  }
  if (fd >= 0 && close(fd) != 0) ok = false;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    error = path + ": cannot be written: " + strerror(errno);
    // Removed only if this call created it, and after the message is built, since unlink may
    // change errno.
    if (fd >= 0) unlink(temp.c_str());
  }
  return ok;
}

bool read_regular_file(const std::string& path, size_t max_bytes, std::string& bytes,
                       std::string& error) {
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the type is then checked on
  // the open descriptor.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    error = path + ": " + (errno == ELOOP ? "a link, not a file" : strerror(errno));
    if (fd >= 0) close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_bytes) {
    error = path + (S_ISREG(st.st_mode) ? ": larger than " + std::to_string(max_bytes) + " bytes"
                                        : ": not a regular file");
    close(fd);
    return false;
  }
  bytes.assign(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  for (ssize_t n; done < bytes.size() && (n = read(fd, &bytes[done], bytes.size() - done)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  // A file that shrank after fstat ends the loop early, so the unread tail of zeros is dropped.
  bytes.resize(done);
  return true;
}

bool copy_file(const std::string& from, const std::string& to, unsigned mode, unsigned owner,
               bool keep_time) {
  const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in >= 0) close(in);
    return false;
  }
  unlink(to.c_str());
  // Private to its owner until the final owner and mode are set below.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = out >= 0;
  char buf[65536];
  for (ssize_t n; ok && (n = read(in, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && write(out, buf, static_cast<size_t>(n)) == n;
  }
  if (ok && owner != 0) ok = fchown(out, owner, owner) == 0;
  // An original of 0700 gives 0755, and one of 0600 gives 0644.
  if (mode == 0) mode = (st.st_mode & 0700) | 0644 | ((st.st_mode & 0100) ? 0111 : 0);
  ok = ok && fchmod(out, mode) == 0;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // Set after the writes, which would otherwise change the modification time.
  if (ok && keep_time) ok = futimens(out, times) == 0;
  close(in);
  if (out >= 0) ok = close(out) == 0 && ok;
  return ok;
}

bool executable(const std::string& path) {
  std::error_code e;
  return std::filesystem::is_regular_file(path, e) && access(path.c_str(), X_OK) == 0;
}

std::string temp_dir() {
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

std::string lock_folder(const std::string& name) {
  const uid_t me = geteuid();
  struct stat st;
  const bool run = me == 0 && stat("/run", &st) == 0 && S_ISDIR(st.st_mode);
  // For user 1000 the name "locks" gives "/tmp/locks-1000".
  const std::string dir =
      (run ? "/run/" : "/tmp/") + name + (me == 0 ? "" : "-" + std::to_string(me));
  return own_folder(dir) ? dir : "";
}

bool own_folder(const std::string& path) {
  // The result is ignored because the folder may already exist; the lstat check decides, and it
  // rejects a link. Mode 0755 passes, 0775 does not.
  mkdir(path.c_str(), 0700);
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 022) == 0;
}
