// The sandbox around the runs: bwrap (Debian package bubblewrap) when it
// is installed and can start here, or none; and what a run sees inside it.
//
// A bwrap sandbox per worker holds the runner as the first process of new
// namespaces (processes, mounts, network, IPC, host name, control groups).
// Started by an unprivileged user, it is in a user namespace of its own too,
// with no capabilities and no way to make further user namespaces. Started
// by root, it has no user namespace (one would map its root to the host's)
// and the runner keeps its privileges there so as to give each run a user
// of its own, which is not root inside or outside (runner_config.h). The
// run sees a tree made for it and nothing else of the host:
// the system's runtime trees read-only (/usr without /usr/local, and /bin,
// /sbin, /lib* as the system has them); a few files of /etc that loaders and
// interpreters need; a private /dev of null, zero, full, random and urandom;
// its own /proc; the program under test and the files its arguments name,
// read-only under /program (copies, so that not even /proc/self/mountinfo
// names where they are on the host); the directories the grader binds, read-only;
// and three small writable places of its own, the working directory (also
// its home), /tmp and /dev/shm, emptied after every run. Every copy of the
// reference and of the judge that the judge knows of is masked.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The sandbox, one word from the command line (--sandbox) to the runner:
// asked for, any of them; in effect (sandbox_setup_t::kind), bwrap, user
// or none. automatic: the best this machine offers, saying what is
// missing; strict: bwrap and the control groups, or no judging; bwrap: the
// sealed view below, or no judging; user: no namespaces, but each run as a
// user of its own (the judge is root), its program and files copied to a
// folder that user may read (see isolation.h for what the machine must
// keep from that user); none: runs as the judge's user, in the machine's
// view.
enum class sandbox_kind_t { automatic, strict, bwrap, user, none };

// The words of the kinds, in the order of the enum: what --sandbox takes
// and what the reports say is in effect.
constexpr const char* sandbox_names[] = {"auto", "strict", "bwrap", "user", "none"};

const char* sandbox_name(sandbox_kind_t kind);

struct sandbox_setup_t {
  sandbox_kind_t kind = sandbox_kind_t::none;  // bwrap, user or none
  std::string bwrap;                           // its path, for kind bwrap
  std::vector<std::string> bind_dirs;          // the grader's, read-only at their own paths
  std::vector<std::pair<std::string, std::string>> files;  // host path, path inside
  std::vector<std::string> masked;                         // paths inside that are hidden
  uint64_t place_bytes = 0;                                // size of each writable place
  std::string copy_dir;  // kind user: the private folder the program and its files are copied to
  // A folder shown whole, read-only, with the program (a submission's
  // build folder: a Python module beside the script): its files placed
  // under /program/NAME, or copied below copy_dir for kind user, so that
  // no path of the host shows; "" for none.
  std::string program_dir;
  uint32_t build_uid = 0;  // kind user: the user that builds run as
  // A host folder shown read-write (a build's), and where: host path,
  // path inside; empty for none.
  std::pair<std::string, std::string> writable;
};

// The run's working directory and home, and the writable places beside it,
// as the runner sees them inside the sandbox.
constexpr const char* sandbox_home = "/home/user";
constexpr const char* sandbox_scratch[] = {"/tmp", "/dev/shm"};
// The environment's PATH inside the sandbox.
constexpr const char* sandbox_path = "/usr/local/bin:/usr/bin:/bin";

// Where the program under test and its arguments are, for the runner.
struct placed_program_t {
  std::string program;            // the file to execute
  std::vector<std::string> argv;  // argv[0] and the arguments
};

// Places the program (its absolute host path `program`, as the user named
// it `typed`) and the files its arguments name in the view of `s`, and
// masks every copy of the reference and the judge that the view would
// show. For kind user they are copied (mode 0555) below `copy_dir`, which
// must exist. Without a sandbox only relative file arguments change: they
// become absolute, as the runs work in a directory of their own.
placed_program_t place_program(sandbox_setup_t& s, const std::string& program,
                               const std::string& typed, const std::vector<std::string>& args);

// Every copy of the reference and the judge that the judge can know of:
// its own program file, those on PATH, and those in the usual places of
// /usr, /usr/local and `dirs`.
std::vector<std::string> reference_and_judge_copies(const std::vector<std::string>& dirs);

// Whether the sandbox of runs has no user namespace and its runner root's
// privileges: the judge runs as root.
bool sandbox_keeps_root();

// The command that starts the runner inside a new sandbox; `runner_fd` is
// a descriptor of the runner's program file, read from its start. The
// writable folder, if any, is bound read-write where the setting says. The
// files placed under /program are opened, and their descriptors added to
// `file_fds`: bwrap copies them in, and the caller closes them once bwrap
// has started.
std::vector<std::string> sandbox_command(const sandbox_setup_t& s, int runner_fd,
                                         std::vector<int>& file_fds);

// A build's command as the runner starts it: as it is (the runner finds
// its first word in the view's PATH), with every copy of the reference and
// the judge that the view would show masked.
placed_program_t place_command(sandbox_setup_t& s, const std::vector<std::string>& command);
