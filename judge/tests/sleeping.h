// For the tests of runs and builds: how many processes still run
// `sleep MARKER`, the probe a test starts to see what outlives a run.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

inline int sleeping(const std::string& marker) {
  const std::string wanted = std::string("sleep") + '\0' + marker + '\0';
  int n = 0;
  DIR* d = opendir("/proc");
  while (struct dirent* e = readdir(d)) {
    // Read plainly: a process may end while it is read (ESRCH).
    const int fd =
        open((std::string("/proc/") + e->d_name + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[256];
    const ssize_t got = read(fd, buf, sizeof buf);
    close(fd);
    n += got > 0 && std::string(buf, static_cast<size_t>(got)) == wanted;
  }
  closedir(d);
  return n;
}
