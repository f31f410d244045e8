// The text report on standard output: the setting at the start (with the
// seed), and at the end a summary and, for the first failure of each
// verdict, the shrunk instance, expected against actual per stream, the
// diagnosis and the command that replays it (the progress while the
// judging runs is progress.h's).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "reports/results.h"
#include "running/outcome.h"

// What a report shows at most of a text that a program controls: the
// instance (its first and last lines, util/text.h's excerpt) and the
// diagnosis (on one line).
constexpr size_t shown_input_lines = 40;
constexpr size_t shown_input_bytes = 4096;
constexpr size_t shown_diagnosis_bytes = 400;

// The first lines: the program, the instances (how many of each kind,
// and the seed as r.seed_shown names it), the limits and the sandbox.
void print_setting(FILE* f, const results_t& r, size_t corpus_cases, size_t files, size_t graded);
std::string setting_text(const results_t& r, size_t corpus_cases, size_t files, size_t graded);
// With `reveal` as for --reveal: full for the one who runs the judge,
// r.reveal for a student's copy.
void print_report(FILE* f, const results_t& r, reveal_t reveal = reveal_t::full);

// The block of the report for one failure (also the JUnit failure text):
// with reveal "full" the instance, the outputs where they differ, the
// diagnosis and the replay command; with "first-difference" the same but
// only the first line of each stream that differs; with "verdict" the
// verdict and the instance's name alone.
std::string failure_text(const results_t& r, const failure_t& failure, reveal_t reveal);

// The graded instances whose two runs gave different outcomes, each with
// its verdicts (and, unless `reveal` is "verdict", the instance); "" when
// there is none.
std::string flakes_text(const results_t& r, reveal_t reveal);

// A group's result in a few lines: passed, or how many failed and the
// block of the first failure (as failure_text).
std::string group_text(const results_t& r, const group_result_t& g, reveal_t reveal);

// The score line: "score 55 of 100 (failed: precedence, time)", of the
// results, or of a score and the groups failed.
std::string score_text(const results_t& r);
std::string score_words(double score, double max, const std::vector<std::string>& failed);

// A number of points as the reports write it: "55", "2.5".
std::string points_text(double points);

// Bytes as the report shows them: printable ASCII as it is, a backslash
// doubled, other bytes as \t, \r, \v, \f or \xNN; newlines kept.
std::string visible(const std::string& bytes);

// The first `lines` lines of text (all of it when it has fewer).
std::string first_lines(const std::string& text, size_t lines);

// How the run ended, in words: "status 0", "killed by SIGSEGV", ...
std::string ending_text(const outcome_t& o, const run_t* run);
