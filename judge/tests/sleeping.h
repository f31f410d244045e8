// For the tests of runs and builds: how many processes still run
// `sleep MARKER`, the probe a test starts to see what outlives a run.
#pragma once

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <string>

inline int sleeping(const std::string& marker) {
  int n = 0;
  DIR* d = opendir("/proc");
  while (struct dirent* e = readdir(d)) {
    std::ifstream f(std::string("/proc/") + e->d_name + "/cmdline");
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    n += cmd == std::string("sleep") + '\0' + marker + '\0';
  }
  closedir(d);
  return n;
}
