#include "analysis/verdict.h"

#include <csignal>

namespace {

// A signal counts as a crash unless the judge's own limits sent it: the
// kill at the wall-time or output limit, or the kernel's signals at the
// CPU-time and file-size limits.
bool crashed(const outcome_t& expected, const run_t& actual) {
  const int s = actual.outcome.signal;
  const bool by_limit =
      (s == SIGKILL && (actual.time_exceeded || actual.output_exceeded || actual.memory_killed)) ||
      s == SIGXCPU || s == SIGXFSZ;
  return s != 0 && s != expected.signal && !by_limit;
}

// The same outcome within the limits of time and output (a crash is never
// the same outcome: its signal differs).
bool agrees(const outcome_t& expected, const run_t& actual) {
  return !actual.time_exceeded && !actual.output_exceeded && same_outcome(expected, actual.outcome);
}

const std::array<verdict_row_t, verdict_count> verdict_table = {{
    {verdict_t::ok, "ok", agrees, true},
    {verdict_t::crash, "crash", crashed, false},
    {verdict_t::time_limit, "time-limit",
     [](const outcome_t&, const run_t& a) { return a.time_exceeded; }, false},
    {verdict_t::output_limit, "output-limit",
     [](const outcome_t&, const run_t& a) { return a.output_exceeded; }, false},
    {verdict_t::memory_limit, "memory-limit",
     [](const outcome_t&, const run_t& a) { return a.memory_refused || a.memory_killed; }, false},
    {verdict_t::wrong_status, "wrong-status",
     [](const outcome_t& e, const run_t& a) {
       return a.outcome.status != e.status || a.outcome.signal != e.signal;
     },
     true},
    {verdict_t::wrong_output, "wrong-output",
     [](const outcome_t& e, const run_t& a) { return !same_out(e, a.outcome); }, true},
    {verdict_t::wrong_error, "wrong-error", [](const outcome_t&, const run_t&) { return true; },
     true},
}};

}  // namespace

const std::array<verdict_row_t, verdict_count>& verdicts() { return verdict_table; }

const verdict_row_t& verdict_row(verdict_t v) {
  for (const auto& row : verdict_table)
    if (row.verdict == v) return row;
  return verdict_table[0];  // not reached: every verdict has its row
}

const char* verdict_name(verdict_t v) { return verdict_row(v).name; }

bool verdict_before(verdict_t a, verdict_t b) { return &verdict_row(a) < &verdict_row(b); }

verdict_t judge_run(const outcome_t& expected, const run_t& actual) {
  for (const auto& row : verdict_table)
    if (row.applies(expected, actual)) return row.verdict;
  return verdict_t::wrong_error;  // not reached: the last row always applies
}

std::string signal_name(int signal) {
  static const struct {
    int number;
    const char* name;
  } names[] = {
      {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},   {SIGILL, "SIGILL"},
      {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},     {SIGFPE, "SIGFPE"},
      {SIGKILL, "SIGKILL"},     {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"},   {SIGUSR2, "SIGUSR2"},
      {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},   {SIGCHLD, "SIGCHLD"},
      {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"},   {SIGTTIN, "SIGTTIN"},
      {SIGTTOU, "SIGTTOU"},     {SIGURG, "SIGURG"},   {SIGXCPU, "SIGXCPU"},   {SIGXFSZ, "SIGXFSZ"},
      {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGWINCH, "SIGWINCH"}, {SIGIO, "SIGIO"},
      {SIGPWR, "SIGPWR"},       {SIGSYS, "SIGSYS"}};
  // Compares with the platform's own constants, since some signal numbers differ between
  // architectures. 0 is not in the table and gives "signal 0".
  for (const auto& n : names)
    if (n.number == signal) return n.name;
  return "signal " + std::to_string(signal);
}

bool same_failure(verdict_t a, const run_t& ra, verdict_t b, const run_t& rb) {
  if (a != b) return false;
  // SIGSEGV and SIGABRT are different failures, but two wrong outputs are the same failure even
  // when their texts differ.
  return a != verdict_t::crash || ra.outcome.signal == rb.outcome.signal;
}
