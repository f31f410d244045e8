/*
 * Turns a run and the expected outcome into one verdict by testing the cases in a fixed order, the
 * first match deciding. The two naming functions put verdicts and signals into words, and the last
 * function decides whether two failures count as the same one.
 */
#include "analysis/verdict.h"

#include <csignal>

const char* verdict_name(verdict_t v) {
  switch (v) {
    case verdict_t::ok: return "ok";
    case verdict_t::crash: return "crash";
    case verdict_t::time_limit: return "time-limit";
    case verdict_t::output_limit: return "output-limit";
    case verdict_t::memory_limit: return "memory-limit";
    case verdict_t::wrong_status: return "wrong-status";
    case verdict_t::wrong_output: return "wrong-output";
    case verdict_t::wrong_error: return "wrong-error";
  }
  return "?";
}

// A signal counts as a crash unless the judge's own limits sent it: the
// kill at the wall-time or output limit, or the kernel's signals at the
// CPU-time and file-size limits.
verdict_t judge_run(const outcome_t& expected, const run_t& actual) {
  const outcome_t& a = actual.outcome;
  const int s = a.signal;
  // SIGKILL alone does not show who sent it, so it needs one of the run's limit flags; without a
  // flag it is a crash. SIGXCPU and SIGXFSZ count as limits by themselves.
  const bool by_limit =
      (s == SIGKILL && (actual.time_exceeded || actual.output_exceeded || actual.memory_killed)) ||
      s == SIGXCPU || s == SIGXFSZ;
  // Comes before the limits: a run that ends with SIGSEGV is a crash even if its time was
  // exceeded, unless SIGSEGV is the expected signal.
  if (s != 0 && s != expected.signal && !by_limit) return verdict_t::crash;
  // The time and output limits come before the comparison, so a matching outcome does not excuse
  // them.
  if (actual.time_exceeded) return verdict_t::time_limit;
  if (actual.output_exceeded) return verdict_t::output_limit;
  if (same_outcome(expected, a)) return verdict_t::ok;
  // Memory comes after the comparison: a program that was refused memory but still ended as
  // expected is ok.
  if (actual.memory_refused || actual.memory_killed) return verdict_t::memory_limit;
  if (a.status != expected.status || a.signal != expected.signal) return verdict_t::wrong_status;
  if (a.out != expected.out) return verdict_t::wrong_output;
  return verdict_t::wrong_error;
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
