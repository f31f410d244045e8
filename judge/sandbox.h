// The sandbox around the runs: bwrap (Debian package bubblewrap) when it
// is installed and can start here, or none.
//
// A bwrap sandbox per worker holds the runner as the first process of new
// namespaces (processes, users, mounts, network, IPC, host name), with no
// capabilities and no way to make further user namespaces: the whole file
// system read-only except a private /tmp (the runs' working directories)
// and /dev/shm, both small; a fresh /proc with /proc/sys read-only; a
// minimal /dev; no network but an unconfigured loopback; no terminal; and
// it dies with the judge. Only the judge's own program file, the program
// under test and files named by its arguments are bound into it, read-only
// at their own paths (they may lie in /tmp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class sandbox_kind { none, bwrap };

const char* sandbox_name(sandbox_kind kind);

// bwrap's path from PATH, or "" when it is not installed.
std::string find_bwrap();

struct sandbox_setup_t {
  sandbox_kind kind = sandbox_kind::none;
  std::string bwrap;                    // its path, for kind bwrap
  std::vector<std::string> bound_files;  // absolute paths to bind read-only
  uint64_t tmp_bytes = 0;               // size of the private /tmp and /dev/shm
  std::string writable_dir;  // bound read-write as the working directory, for builds
};

// The private /tmp as the runner sees it inside the sandbox.
constexpr const char* sandbox_tmp = "/tmp";

// The command that starts `command` (an absolute path and its arguments)
// inside a new sandbox.
std::vector<std::string> sandbox_command(const sandbox_setup_t& s,
                                         const std::vector<std::string>& command);
