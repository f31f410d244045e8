/*
 * Turns the judge's results into plain text, built as strings by the *_text functions and written
 * to a FILE only by print_setting and print_report. print_report puts the counts first, then the
 * flakes, the notes on how the judging ended, the score and one block per reported failure from
 * failure_text, which group_text uses too. Inputs and output streams of programs pass through
 * visible before they reach the text, so control bytes never do. The reveal level travels down as
 * a parameter and decides how much of an instance is told. No state is kept between calls;
 * everything is read from the results.
 */
#include "reports/text_report.h"

#include <sstream>
#include <vector>

#include "reports/shell_quote.h"
#include "util/text.h"

namespace {

// Whole units of 2^20 bytes, rounded down: 2048 << 20 gives "2048 MB", and anything under one unit
// gives "0 MB".
std::string mb(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Two decimals below ten seconds, one from there on. The choice is made on the value before
// rounding, so 9.996 still gives "10.00 s".
std::string seconds_text(double s) {
  char b[32];
  snprintf(b, sizeof b, s < 10 ? "%.2f s" : "%.1f s", s);
  return b;
}

// Puts a text on one line: visible keeps newlines, so they become \n here. Since visible has
// already doubled real backslashes, a newline shows as \n and a backslash followed by an n as \\n,
// and the two stay distinct.
std::string quoted(const std::string& s) {
  std::string v;
  for (char c : visible(s)) v += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "\"" + v + "\"";
}

// Long or multi-line streams: where they first differ, with some context.
constexpr size_t short_stream = 72;
// Shown before the first difference; the window is twice as long, so as many bytes again follow
// from the difference on.
constexpr size_t context_bytes = 24;

// Has three forms: equal streams give only their size, two short ones are quoted whole, and
// otherwise a window around the first difference is shown. The name may have at most 11
// characters: the padding to column 14 is an unsigned subtraction and would wrap below zero.
std::string stream_lines(const char* name, const std::string& e, const std::string& a) {
  std::string pad = std::string(14, ' ');
  std::string head = std::string("  ") + name + ":";
  head += std::string(14 - head.size(), ' ');
  if (e == a)
    return head + "as expected (" + (e.empty() ? "empty" : std::to_string(e.size()) + " bytes") +
           ")\n";
  if (e.size() <= short_stream && a.size() <= short_stream)
    return head + "expected " + quoted(e) + "\n" + pad + "actual   " + quoted(a) + "\n";
  // Ends at the first unequal byte, counted from 0, or at the length of the shorter stream when it
  // is a prefix of the other.
  size_t at = 0;
  while (at < e.size() && at < a.size() && e[at] == a[at]) ++at;
  // With the difference at byte 100 the window is bytes 76 to 123; at byte 10 it starts at 0. As
  // from is never beyond at, and at never beyond either size, substr in part cannot throw, even
  // for the stream that ended first.
  size_t from = at > context_bytes ? at - context_bytes : 0;
  auto part = [&](const std::string& s) {
    std::string p = quoted(s.substr(from, 2 * context_bytes));
    // The dots stand outside the quotes, so they cannot be taken for bytes of the stream.
    return (from ? "..." : "") + p + (from + 2 * context_bytes < s.size() ? "..." : "");
  };
  return head + "differs from byte " + std::to_string(at) + " (expected " +
         std::to_string(e.size()) + " bytes, actual " + std::to_string(a.size()) + ")\n" + pad +
         "expected " + part(e) + "\n" + pad + "actual   " + part(a) + "\n";
}

// The first line where e and a differ, numbered from 1, both sides shown.
std::string first_difference(const char* name, const std::string& e, const std::string& a) {
  std::string head = std::string("  ") + name + ":";
  head += std::string(14 - head.size(), ' ');
  if (e == a) return head + "as expected\n";
  size_t at = 0, line = 1, line_start = 0;
  while (at < e.size() && at < a.size() && e[at] == a[at]) {
    if (e[at] == '\n') {
      ++line;
      line_start = at + 1;
    }
    ++at;
  }
  auto line_of = [&](const std::string& s) {
    if (line_start >= s.size()) return std::string("(nothing)");
    // The newline is kept in the line, because it may be the only difference: "a" against "a\n"
    // would otherwise show two equal lines.
    size_t end = s.find('\n', line_start);
    std::string l =
        s.substr(line_start, end == std::string::npos ? std::string::npos : end + 1 - line_start);
    // The cut counts raw bytes, before quoted lengthens them; a byte shown as \xNN takes four
    // characters.
    if (l.size() > 2 * short_stream) l = l.substr(0, 2 * short_stream) + "...";
    return quoted(l);
  };
  return head + "first difference on line " + std::to_string(line) + "\n" + std::string(14, ' ') +
         "expected " + line_of(e) + "\n" + std::string(14, ' ') + "actual   " + line_of(a) + "\n";
}

// What of a program's standard error the report shows besides where it
// differs: its excerpt (util/text.h), whose last lines are where a stack
// trace puts the exception; each line at most 2 * short_stream bytes.
constexpr size_t stderr_lines = 9, stderr_bytes = 2048;

// Cuts each line before escaping it, as first_difference does. Unlike instance_block it does not
// say whether the last line had a newline, since the text is an excerpt to read and not an input
// to reproduce.
std::string stderr_block(const std::string& err) {
  std::string b;
  std::istringstream lines(excerpt(err, stderr_lines, stderr_bytes));
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 * short_stream) line = line.substr(0, 2 * short_stream) + "...";
    b += "    | " + visible(line) + "\n";
  }
  return b;
}

// Whether the actual standard error is more than its comparison shows:
// more than one line, or a line longer than a short stream.
bool stderr_shown_apart(const std::string& expected, const std::string& actual) {
  // A newline that ends the text does not start a second line: "error\n" has its newline at 5 and
  // size 6, so it is not shown apart, while "a\nb" is.
  const size_t newline = actual.find('\n');
  return actual != expected && (actual.size() > short_stream ||
                                (newline != std::string::npos && newline + 1 < actual.size()));
}

// Splits by hand where getline would hide whether the last line ended in a newline, which can
// matter to a program reading it. "1 2\n3" gets the note after its second line; "1 2\n" leaves the
// loop with pos at the end and gets none.
std::string instance_block(const std::string& text) {
  std::string b;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find('\n', pos);
    std::string line = text.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    b += "    | " + visible(line) + "\n";
    if (e == std::string::npos) {
      b += "    (no newline at the end)\n";
      break;
    }
    pos = e + 1;
  }
  if (text.empty()) b += "    (empty input)\n";
  return b;
}

}  // namespace

// Doubling the backslash keeps the result unambiguous: a tab gives \t, while a backslash and a t
// give \\t. The loop takes each byte as unsigned char, since a negative char would index hex out
// of its bounds; byte 27 gives \x1b.
std::string visible(const std::string& bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string v;
  for (unsigned char c : bytes) {
    if (c == '\\')
      v += "\\\\";
    else if (c == '\n' || (c >= 32 && c < 127))
      v += static_cast<char>(c);
    else if (c == '\t')
      v += "\\t";
    else if (c == '\r')
      v += "\\r";
    else if (c == '\v')
      v += "\\v";
    else if (c == '\f')
      v += "\\f";
    else
      v += std::string("\\x") + hex[c >> 4] + hex[c & 15];
  }
  return v;
}

// end moves past one newline per round and becomes npos when the text runs out first, which means
// the whole text. For "a\nb\nc" and 2 lines it goes to 2, then 4, and gives "a\nb\n"; for 0 lines
// the result is empty.
std::string first_lines(const std::string& text, size_t lines) {
  size_t end = 0;
  for (size_t n = 0; n < lines && end != std::string::npos; ++n) {
    end = text.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return end == std::string::npos ? text : text.substr(0, end);
}

// The limits are tested before the signal, so that a run stopped at a limit is described by the
// limit even if its outcome also holds a signal. With a null run, as for the expected outcome,
// only the signal or the status can be told.
std::string ending_text(const outcome_t& o, const run_t* run) {
  if (run && run->time_exceeded) return "stopped at the time limit";
  if (run && run->output_exceeded) return "stopped at the output limit";
  if (o.signal) return "killed by " + signal_name(o.signal);
  return "status " + std::to_string(o.status);
}

std::string setting_text(const results_t& r, size_t corpus_cases, size_t files, size_t graded) {
  std::string program = shell_quote(r.program);
  for (const auto& a : r.args) program += " " + shell_quote(a);
  std::string what;
  if (graded) what += std::to_string(graded) + " graded instances, ";
  if (corpus_cases) what += std::to_string(corpus_cases) + " corpus cases, ";
  if (files) what += std::to_string(files) + " case files, ";
  if (r.count || !graded) what += std::to_string(r.count) + " random instances, ";
  // Drops the last ", ". There is always one to drop: either graded is not zero and added its
  // part, or the random count was added, even as "0 random instances". Changing those conditions
  // so that nothing is added would make this subtraction wrap.
  what.resize(what.size() - 2);
  const std::string seed = seed_words(r);
  const std::string processes =
      r.processes_limited ? std::to_string(r.limits.processes) + " processes" : "no process limit";
  // Only numbers and fixed words go through this buffer. The texts of free length (jobs_by, the
  // sandbox and its note) are joined as strings below, where they cannot be cut.
  char limits[512];
  snprintf(limits, sizeof limits,
           "limits: %s, %s memory (%s), %s output and file size, %s, %s disk per place; %d %s",
           seconds_text(r.limits.time_seconds).c_str(), mb(r.limits.memory_bytes).c_str(),
           r.memory_resident ? "resident" : "address space", mb(r.limits.output_bytes).c_str(),
           processes.c_str(), mb(r.limits.place_bytes).c_str(), r.jobs,
           r.jobs == 1 ? "job" : "jobs");
  return "judging " + program + "\ninstances: " + what + (seed.empty() ? "" : " (" + seed + ")") +
         "\n" + limits + (r.jobs_by.empty() ? "" : " (" + r.jobs_by + ")") + "; sandbox " +
         r.sandbox + (r.sandbox_note.empty() ? "" : " (" + r.sandbox_note + ")") + "\n";
}

// The flush brings the setting out at once, even when the output is a pipe or a file that stdio
// buffers in blocks.
void print_setting(FILE* f, const results_t& r, size_t corpus_cases, size_t files, size_t graded) {
  fputs(setting_text(r, corpus_cases, files, graded).c_str(), f);
  fflush(f);
}

std::string failure_text(const results_t& r, const failure_t& failure, reveal_t reveal) {
  // The judged run and the input must be chosen by the same test, so that the streams shown are
  // those of the input shown above them.
  const judged_t& j = failure.shrunk ? failure.shrunk_judged : failure.judged;
  const std::string& input = failure.shrunk ? failure.shrink.text : failure.input;
  std::string t;
  // The verdict and the crash signal come from the instance that failed first, not from the shrunk
  // one, to agree with the label in the same heading.
  std::string verdict = verdict_name(failure.judged.verdict);
  if (failure.judged.verdict == verdict_t::crash)
    verdict += " (" + signal_name(failure.judged.run.outcome.signal) + ")";
  t += verdict + ": first on " + instance_label(failure.id) + "\n";
  // Nothing below may move above this return: the input, the outputs, the diagnosis and the replay
  // command would each tell more than the verdict level allows.
  if (reveal == reveal_t::verdict) return t;
  const bool full = reveal == reveal_t::full;
  if (failure.shrunk) {
    t += "  shrunk from " + std::to_string(failure.input.size()) + " to " +
         std::to_string(input.size()) + " bytes in " + std::to_string(failure.shrink.runs) +
         " runs (" + seconds_text(failure.shrink.seconds) +
         (failure.shrink.bounded ? ", stopped at the bound" : "") + "):\n";
  } else {
    t += "  instance (" + std::to_string(input.size()) + " bytes):\n";
  }
  // The heading gives the size of the whole input, while the block may hold only an excerpt of it.
  t += instance_block(excerpt(input, shown_input_lines, shown_input_bytes));
  if (full) {
    t += stream_lines("stdout", j.expected.out, j.run.outcome.out);
    t += stream_lines("stderr", j.expected.err, j.run.outcome.err);
  } else {
    t += first_difference("stdout", j.expected.out, j.run.outcome.out);
    t += first_difference("stderr", j.expected.err, j.run.outcome.err);
  }
  if (stderr_shown_apart(j.expected.err, j.run.outcome.err)) {
    const outcome_t& a = j.run.outcome;
    t += "  its stderr:\n" + stderr_block(a.err);
    // Beyond what the judge keeps of a stream, its end is not known.
    if (a.cut && a.err_whole.bytes > a.err.size())
      t += "    [the first " + std::to_string(a.err.size()) + " of its " +
           std::to_string(a.err_whole.bytes) + " bytes kept]\n";
  }
  // The ends are compared as words. An actual run stopped at a limit therefore never equals the
  // expected end, even where both outcomes hold status 0: the line reads "expected status 0,
  // actual stopped at the time limit".
  std::string e_end = ending_text(j.expected, nullptr), a_end = ending_text(j.run.outcome, &j.run);
  t +=
      "  exit:       " +
      (e_end == a_end ? "as expected (" + e_end + ")" : "expected " + e_end + ", actual " + a_end) +
      "\n";
  if (!failure.diagnosis.empty())
    t += "  diagnosis:  " + one_line(failure.diagnosis, shown_diagnosis_bytes) + "\n";
  t += "  replay:     " + replay_command(r, failure) + "\n";
  return t;
}

std::string points_text(double p) { return short_number(p); }

namespace {

// The instances judged outside the graded set, by kind: "corpus and random instances".
std::string outside_kinds(const results_t& r) {
  // Corpus and case-file instances are recognised by their entries in r.cases; random ones are
  // known only from the count random_judged.
  bool corpus = false, files = false;
  for (const auto& c : r.cases) {
    corpus = corpus || c.id.origin == origin_t::corpus;
    files = files || c.id.origin == origin_t::file;
  }
  std::vector<std::string> kinds;
  if (corpus) kinds.push_back("corpus");
  if (files) kinds.push_back("case-file");
  if (r.random_judged) kinds.push_back("random");
  std::string t;
  // The last kind is joined by "and", those before it by commas: "corpus, case-file and random
  // instances", or with two kinds "corpus and random instances".
  for (size_t k = 0; k < kinds.size(); ++k)
    t += (k == 0 ? "" : k + 1 < kinds.size() ? ", " : " and ") + kinds[k];
  return t + " instances";
}

}  // namespace

std::string score_words(double score, double max, const std::vector<std::string>& failed) {
  std::string names;
  for (const auto& name : failed) names += (names.empty() ? "" : ", ") + name;
  return "score " + points_text(score) + " of " + points_text(max) + " on the graded set" +
         (names.empty() ? " (every group passed)" : " (failed: " + names + ")");
}

std::string score_text(const results_t& r) {
  // Groups without points are not named as failed, since they cannot lower the score.
  std::vector<std::string> failed;
  for (const auto& g : r.groups)
    if (g.max_points > 0 && !g.passed) failed.push_back(g.name);
  std::string t = score_words(r.score(), r.max_score(), failed);
  // What failed beside it, which the score does not count.
  const uint64_t outside = r.instances - r.graded_judged;
  // All failures less the graded ones. With 120 instances, 100 of them graded, 110 agreed and 6
  // graded failures, 4 of the 20 outside failed. The counts are unsigned, so agreed and
  // graded_failed together must not exceed the instances.
  const uint64_t outside_failed = r.instances - r.agreed() - r.graded_failed;
  if (outside_failed)
    t += "; " + std::to_string(outside_failed) + " of the " + std::to_string(outside) + " " +
         outside_kinds(r) + " failed, which the score does not count";
  return t;
}

// The order of the tests matters: a passed group ends on its first line, and a program that fails
// on every input gets one sentence here instead of the same failure block under each group.
std::string group_text(const results_t& r, const group_result_t& g, reveal_t reveal) {
  std::string t = g.title + ": " + std::to_string(g.instances) +
                  (g.instances == 1 ? " instance" : " instances");
  if (g.passed) return t + ", passed\n";
  t += ", " + std::to_string(g.failed) + " failed";
  if (g.skipped) t += ", " + std::to_string(g.skipped) + " not run";
  t += "\n";
  if (r.fails_every_input) return t + "  the program fails on every input\n";
  // A group can be unpassed with no instance at all, and then has no first failure to look for.
  if (g.instances == 0) return t + "  no run had the right content to judge this on\n";
  // The group knows its first failure only by label, so the failure is found by comparing labels.
  // When none matches, the label alone is given; with nothing failed but some instances skipped,
  // it names one that was not run.
  for (const auto& failure : r.failures)
    if (instance_label(failure.id) == g.first_label) return t + failure_text(r, failure, reveal);
  if (!g.first_label.empty()) t += "first on " + g.first_label + (g.failed ? "\n" : " (not run)\n");
  return t;
}

std::string flakes_text(const results_t& r, reveal_t reveal) {
  if (r.flakes.empty()) return "";
  std::string t = "nondeterministic: two runs of one input gave different outcomes, on " +
                  std::to_string(r.flakes.size()) + " graded instance" +
                  (r.flakes.size() == 1 ? "" : "s") +
                  "; an instance counts as passed only when every run of it passed:\n";
  for (const auto& x : r.flakes) {
    t += "  " + instance_label(x.id) + ": " + verdict_name(x.first) + ", then " +
         verdict_name(x.second) + "\n";
    // The input is held back at the verdict level, as in failure_text; the label and both verdicts
    // are shown at every level.
    if (reveal != reveal_t::verdict) t += instance_block(x.input);
  }
  return t;
}

void print_report(FILE* f, const results_t& r, reveal_t reveal) {
  // Built in the order of verdicts(), leaving out ok and every verdict that did not occur; it
  // stays empty when all agreed, and the "did not" part is then dropped.
  std::string counts;
  for (const auto& v : verdicts()) {
    const uint64_t n = r.counts[static_cast<size_t>(v.verdict)];
    if (n && v.verdict != verdict_t::ok)
      counts += (counts.empty() ? "" : ", ") + std::string(v.name) + " " + std::to_string(n);
  }
  fprintf(f, "\n%llu instance%s in %s: %llu agreed", static_cast<unsigned long long>(r.instances),
          r.instances == 1 ? "" : "s", seconds_text(r.seconds).c_str(),
          static_cast<unsigned long long>(r.agreed()));
  if (!counts.empty())
    fprintf(f, ", %llu did not (%s)", static_cast<unsigned long long>(r.instances - r.agreed()),
            counts.c_str());
  fprintf(f, "\n");
  if (r.time_limit_reruns)
    fprintf(f, "%llu run%s at the time limit run again, alone, before counting\n",
            static_cast<unsigned long long>(r.time_limit_reruns),
            r.time_limit_reruns == 1 ? "" : "s");
  // Prints nothing when there are no flakes, as the text is then empty.
  fputs(flakes_text(r, reveal).c_str(), f);
  if (r.incomplete) fprintf(f, "incomplete: the cap ended the runs before the whole graded set\n");
  if (r.stopped_early) fprintf(f, "stopped at the first failure (--stop-on-first)\n");
  if (r.interrupted) fprintf(f, "interrupted: the instances not judged by then are left out\n");
  if (!r.skip_reason.empty()) fprintf(f, "%s\n", r.skip_reason.c_str());
  if (r.fails_every_input)
    fprintf(
        f, "\nfails on every input: the first %llu runs all failed alike, whatever the input:\n%s",
        static_cast<unsigned long long>(r.instances),
        instance_block(excerpt(r.every_input_text, shown_input_lines, shown_input_bytes)).c_str());
  // A score only over the whole graded set; one instance replayed, its verdict alone.
  if (!r.groups.empty() && !r.one_instance)
    fprintf(
        f, "%s\n",
        r.not_graded().empty() ? score_text(r).c_str() : ("not graded: " + r.not_graded()).c_str());
  for (const auto& failure : r.failures) {
    // When every input fails, the single block above stands for all failures, so none is repeated
    // here.
    if (!failure.reported || r.fails_every_input) continue;
    if (failure.id.origin != origin_t::random)
      fprintf(f, "\nfails %s\n", instance_label(failure.id).c_str());
    else
      fprintf(f, "\n");
    fputs(failure_text(r, failure, reveal).c_str(), f);
  }
  // The named instances that failed, beyond those shown above, each with
  // the line that replays it.
  constexpr size_t listed_at_most = 10;
  // named counts every unreported failure that is not random, but only the first ten get a line:
  // 13 give ten lines and "and 3 more". The increment must stay after the two other tests, or
  // reported and random failures would be counted as well. Unreported random failures appear only
  // in the counts at the top.
  std::string more;
  size_t named = 0;
  for (const auto& failure : r.failures)
    if (!failure.reported && failure.id.origin != origin_t::random && ++named <= listed_at_most)
      more += "  " + instance_label(failure.id) + ": " + verdict_name(failure.judged.verdict) +
              "; replay: " + replay_command(r, failure) + "\n";
  if (named > listed_at_most) more += "  and " + std::to_string(named - listed_at_most) + " more\n";
  if (!more.empty()) fprintf(f, "\nalso failing:\n%s", more.c_str());
  fflush(f);
}
