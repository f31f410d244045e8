/*
 * Searches PATH for an executable bwrap and builds the argument list that wraps a command in it;
 * nothing here starts a process.
 */
#include "sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

const char* sandbox_name(sandbox_kind kind) { return kind == sandbox_kind::bwrap ? "bwrap" : "none"; }

std::string find_bwrap() {
  const char* path = getenv("PATH");
  std::string all = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = all.find(':', start);
    std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry, which a shell would take as the current directory, is skipped: "/a::/b"
    // tries /a/bwrap, then /b/bwrap.
    if (!dir.empty()) {
      std::string candidate = dir + "/bwrap";
      struct stat st;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

std::vector<std::string> sandbox_command(const sandbox_setup_t& s,
                                         const std::vector<std::string>& command) {
  if (s.kind == sandbox_kind::none) return command;
  const std::string size = std::to_string(s.tmp_bytes);
  // bwrap mounts in the order given, so the read-only root comes first and later mounts cover
  // parts of it. Each --size holds only for the next --tmpfs.
  std::vector<std::string> c = {
      s.bwrap,
      "--unshare-all", "--unshare-user", "--disable-userns",
      "--die-with-parent", "--new-session", "--as-pid-1", "--cap-drop", "ALL",
      "--ro-bind", "/", "/",
      "--proc", "/proc",
      "--ro-bind", "/proc/sys", "/proc/sys",
      "--ro-bind-try", "/proc/sysrq-trigger", "/proc/sysrq-trigger",
      "--dev", "/dev",
      "--size", size, "--tmpfs", "/dev/shm",
      "--size", size, "--tmpfs", sandbox_tmp};
  // These binds must follow the tmpfs on /tmp, which would otherwise hide files bound from there.
  for (const auto& f : s.bound_files) c.insert(c.end(), {"--ro-bind", f, f});
  if (!s.writable_dir.empty()) c.insert(c.end(), {"--bind", s.writable_dir, s.writable_dir});
  // The "--" keeps bwrap from reading the command's words as its own options.
  c.insert(c.end(), {"--chdir", s.writable_dir.empty() ? sandbox_tmp : s.writable_dir, "--"});
  c.insert(c.end(), command.begin(), command.end());
  return c;
}
