// The machine-readable report (--json FILE): one JSON object.
//
// Strings are text: valid UTF-8 as it is, the escapes that JSON needs
// (the quote, the backslash, control characters: \n, \r, \t, \u00XX),
// and U+FFFD for each byte that is no part of a valid UTF-8 character, so
// that every file is valid UTF-8 JSON whatever the program wrote (the
// exact bytes are in the files of --save).
//
//   {"program", "arguments", "seed" (null where it is read from a file),
//    "count", "jobs", "sandbox",
//    "sandbox_missing" (what of the isolation was missing, or ""),
//    "limits": {"time_seconds", "memory_mb", "memory_counted_as"
//               ("resident" or "address space"), "output_mb", "processes"
//               (or null where not limited), "disk_mb"},
//    "instances" (instances judged), "runs" (program runs, shrinking
//    included), "agreed", "seconds", "stopped_early",
//    "verdicts": {verdict: count, ...} (every verdict, ok included),
//    "skipped" (instances not run), "skip_reason" (or null),
//    "fails_every_input" (the first lines of standard error of a program
//    that fails on every input, or null), "error" (why the judging could
//    not go on, or null), "score", "max_score",
//    "groups": [{"name", "points", "max_points", "instances", "failed",
//                "skipped", "passed", "first" (the first instance that
//                failed or was not run, or null)}, ...],
//    "failures": [{"verdict", "case" (the case or file name, or null),
//                  "origin" ("corpus", "file", "random"), "seed", "index"
//                  (the random instance's number, or null), "input",
//                  "expected", "actual" ({"stdout", "stderr", "status"
//                  (null when killed), "signal" (name or null), and
//                  "truncated": true when the outputs were cut to their
//                  first 64 KiB, as for every failure that is not the first
//                  of its verdict}),
//                  "shrunk_input" (or null), "shrunk_expected",
//                  "shrunk_actual" (or null), "diagnosis" (or null),
//                  "replay"}, ...]}  (every failing instance, in order)
#pragma once

#include <string>

#include "reports/results.h"

std::string json_report(const results_t& r);

// A JSON string literal of the text, as above (for every report in JSON).
std::string json_string(const std::string& bytes);
