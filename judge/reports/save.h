// --save DIR: every failing instance as files, so that it can be looked at
// and judged again (`--cases DIR` reads every *.in there):
//   BASE.in                      the instance (BASE as instance_file_base)
//   BASE.expected.stdout, .expected.stderr, .expected.status
//   BASE.actual.stdout, .actual.stderr, .actual.status
// and for a shrunk instance the same with BASE.shrunk. A .status file
// holds the exit status, or how the run ended ("killed by SIGSEGV").
// Outputs of failures that are not the first of their verdict are kept
// (and saved) up to their first 64 KiB.
#pragma once

#include <string>

#include "reports/results.h"

// False with the reason when a file cannot be written.
bool save_failures(const std::string& dir, const results_t& r, std::string& error);
