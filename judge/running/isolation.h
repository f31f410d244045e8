// What isolation the runs get on this machine: the sandbox (bwrap) and the
// control groups that count memory and processes; for each piece that is
// missing, why and how to get it.
#pragma once

#include <string>
#include <vector>

#include "running/worker.h"

// What takes the place of bwrap where it is missing or cannot start: a
// user of its own for each run and build where the judge is root, else
// no sandbox.
sandbox_kind_t without_bwrap();

// The sandbox of a submission's builds as `want` (--sandbox) asks: bwrap, tried once
// with a build of `true`; where it is missing or cannot start, what
// without_bwrap gives, unless bwrap was asked for by name (then false with
// the reason). `bind_dirs` are shown to the builds, `tmp_bytes` is the size
// of their /tmp, and as root they are the user `build_uid` (build.h).
bool choose_build_isolation(sandbox_kind_t want, const std::vector<std::string>& bind_dirs,
                            uint32_t build_uid, uint64_t tmp_bytes, sandbox_setup_t& s,
                            std::string& error);

// Sets the sandbox and memory counting of `setup` to the best that `want`
// allows here; what is missing goes to `missing` (one piece each). False
// with the reason when `want` cannot be met.
bool choose_isolation(sandbox_kind_t want, worker_setup_t& setup, std::vector<std::string>& missing,
                      std::string& error);

// For runs as a user of their own (sandbox kind user), which reach the
// machine's files as any other user would: whether that user (with the
// numbers of a pool's workers below it, worker.h) could read, change, run
// or list a copy of the reference or the judge, anything under the
// grader's home, or `setup.private_paths`. False with each such path and
// the chmod that closes it; otherwise the judge's own new files are made
// private from then on (umask 077).
bool keep_from_runs(const worker_setup_t& setup, std::string& error);

// The files that `uid` could read, below the usual places (/tmp, /var/tmp,
// /home, /root, /opt, /srv, /usr/local and the working folder; a few
// levels deep, for a few seconds at most), whose size and bytes are those
// of a copy of the reference or the judge that the judge knows (its own
// file, those on PATH and in the usual trees of /usr, a reference built
// beside it), other than those copies: what a run at the user level could
// find and run.
std::vector<std::string> other_copies(uint32_t uid, const std::vector<std::string>& bind_dirs);

// The topmost of each tree of `paths` that `uid` could read, change, run
// or list (owner, group or others' permissions, as they apply to it).
std::vector<std::string> open_to_runs(uint32_t uid, const std::vector<std::string>& paths);

// Whether the runs' processes are limited in number: by a control group,
// in bwrap's user namespace, or as a user of their own (worker.cpp).
bool processes_limited(const worker_setup_t& setup);

// The directories the grader shows to the runs (--bind), resolved into
// `sandbox`; false with the reason when one is not a directory.
bool bind_directories(const std::vector<std::string>& dirs, sandbox_setup_t& sandbox,
                      std::string& error);

// Why bwrap could not start (what it wrote), with the machine's likely
// cause and what to do about it.
std::string bwrap_hint(const std::string& what_bwrap_wrote);

// The report of --check-sandbox: what is in effect here at the level
// asked for (`want`, as --sandbox names it), and for each missing piece
// why and how to get it. `complete` tells whether every piece works.
std::string check_isolation(const limits_t& limits, const std::vector<std::string>& bind_dirs,
                            uint32_t run_uid, sandbox_kind_t want, bool& complete);
