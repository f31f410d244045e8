/*
 * Supplies the table of the judge's options and the parsers its rows use. Each row pairs a setter,
 * which stores a word in an options_t, with a writer that turns the field back into words. The
 * macros make both for the common kinds of field, and rows with a rule of their own spell the two
 * out. option_table joins the judging rows, the rows made from the report kinds and the scoring
 * and class rows, once; option_named then searches that joined table.
 */
#include "option_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "instances/instances.h"
#include "reports/report_kinds.h"
#include "running/worker.h"

namespace {

// Reads decimal digits only. The check comes before strtoull because that would also take leading
// spaces and a sign, and would turn "-1" into a huge number. On failure v is left as it was.
bool parse_count(const std::string& s, uint64_t& v, uint64_t max) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoull sets errno on overflow but does not clear it, so an old error would make a good
  // number fail.
  errno = 0;
  unsigned long long x = strtoull(s.c_str(), nullptr, 10);
  if (errno || x > max) return false;
  v = x;
  return true;
}

// Seconds above 0, at most `max`; false with the message otherwise.
bool parse_seconds(const std::string& name, const std::string& value, double max, double& v,
                   std::string& error) {
  char* end = nullptr;
  const double t = strtod(value.c_str(), &end);
  // *end refuses trailing text such as "2s"; !(t > 0) refuses 0, negative numbers and also NaN,
  // for which t <= 0 would be false. "inf" falls to the upper bound.
  if (value.empty() || *end || !(t > 0) || t > max) {
    char b[32];
    snprintf(b, sizeof b, "%g", max);
    error = name + " needs seconds above 0 (at most " + b + "), not '" + value + "'";
    return false;
  }
  v = t;
  return true;
}

// shard = K '/' N   with 1 <= K <= N
bool parse_shard(const std::string& s, int& k, int& n) {
  // "2/5" gives k = 2 and n = 5. "0/5" and "6/5" break the range, and "1/2/3" fails because the
  // part after the first slash, "2/3", is not all digits. Both numbers are at most 100000, so they
  // fit an int.
  size_t slash = s.find('/');
  uint64_t a = 0, b = 0;
  if (slash == std::string::npos || !parse_count(s.substr(0, slash), a, 100000) ||
      !parse_count(s.substr(slash + 1), b, 100000) || a < 1 || a > b)
    return false;
  k = static_cast<int>(a);
  n = static_cast<int>(b);
  return true;
}

// A whole number from `low` to `high` into `v`; false with "NAME needs
// WHAT, not 'VALUE'" otherwise.
bool count_option(const std::string& name, const std::string& value, uint64_t low, uint64_t high,
                  const char* what, uint64_t& v, std::string& error) {
  uint64_t n = 0;
  if (!parse_count(value, n, high) || n < low) {
    error = name + " needs " + what + ", not '" + value + "'";
    return false;
  }
  v = n;
  return true;
}

// One of `words` (in the order of the enum) into `v`.
template <typename E, size_t N>
bool choice_option(const std::string& name, const std::string& value, const char* const (&words)[N],
                   E& v, std::string& error) {
  // The position of the word becomes the enum value, so the array must follow the order of the
  // enum without gaps.
  for (size_t k = 0; k < N; ++k)
    if (value == words[k]) {
      v = static_cast<E>(k);
      return true;
    }
  std::string list;
  // Three words come out as "full, first-difference or verdict": a comma goes before each word but
  // the first and the last, " or " before the last.
  for (size_t k = 0; k < N; ++k)
    list += (k == 0 ? "" : k + 1 < N ? ", " : " or ") + std::string(words[k]);
  error = name + " needs " + list + ", not '" + value + "'";
  return false;
}

// Indexed by reveal_t both ways: the --reveal row turns a word into its position, reveal_word a
// value into the word there.
const char* const reveal_words[] = {"full", "first-difference", "verdict"};

std::string number_word(uint64_t n) { return std::to_string(n); }

// An empty list and a list holding "" differ: the first says that the option is not to be written,
// the second that it is given, without a value or with an empty one.
words_t when(bool set, const std::string& value) { return set ? words_t{value} : words_t{}; }

// The setter and the values as written of a field of each kind: a text
// (not checked here), a switch, a whole number from LOW to HIGH, seconds
// above 0 up to HIGH.
#define TEXT_FIELD(field)                                                    \
  [](options_t& o, const std::string&, const std::string& v, std::string&) { \
    o.field = v;                                                             \
    return true;                                                             \
  },                                                                         \
      [](const options_t& o) { return when(!o.field.empty(), o.field); }
// Like the other field macros it expands to two lambdas with a comma between them, which fill set
// and written of a row in that order.
#define SWITCH_FIELD(field)                                                \
  [](options_t& o, const std::string&, const std::string&, std::string&) { \
    o.field = true;                                                        \
    return true;                                                           \
  },                                                                       \
      [](const options_t& o) { return when(o.field, ""); }
// The number is read as uint64_t and then cast to the type of the field. The cast does not check,
// so high must fit that type. The written form is never an empty list, even at the default value.
#define COUNT_FIELD(field, low, high, what)                                      \
  [](options_t& o, const std::string& n, const std::string& v, std::string& e) { \
    uint64_t x = 0;                                                              \
    if (!count_option(n, v, low, high, what, x, e)) return false;                \
    o.field = static_cast<decltype(o.field)>(x);                                 \
    return true;                                                                 \
  },                                                                             \
      [](const options_t& o) { return words_t{number_word(static_cast<uint64_t>(o.field))}; }
#define SECONDS_FIELD(field, high)                                               \
  [](options_t& o, const std::string& n, const std::string& v, std::string& e) { \
    return parse_seconds(n, v, high, o.field, e);                                \
  },                                                                             \
      [](const options_t& o) { return words_t{seconds_word(o.field)}; }

// The last five values of a row are may_be_empty, quoted, replay, settings and always. --per-group
// ends with false, false, 10, 1, true: tenth in the replay commands, first in the settings of a
// class, and written there even at its default.
constexpr value_kind_t takes_none = value_kind_t::none;
constexpr value_kind_t takes_value = value_kind_t::value;

// The options before the reports' in the help text.
const option_row_t judging_options[] = {
    {"--count", nullptr, takes_value, "N",
     COUNT_FIELD(count, 0, max_random_instances, "a number from 0 to 1000000000"),
     "random instances (default %D)", nullptr, false, false, 0, 0, false},
    {"--seed", nullptr, takes_value, "S",
     [](options_t& o, const std::string& n, const std::string& v, std::string& e) {
       // The flag tells a given seed of 0 from none at all. A refused value leaves the seed
       // unchanged and the flag false.
       o.seed_given = count_option(n, v, 0, UINT64_MAX, "a non-negative integer", o.seed, e);
       return o.seed_given;
     },
     [](const options_t& o) { return when(o.seed_given, number_word(o.seed)); },
     "seed of the random instances (default: from the clock;\nalways printed)", nullptr, false,
     false, 0, 0, false},
    {"--seed-file", nullptr, takes_value, "FILE", TEXT_FIELD(seed_file),
     "read the seed from FILE, made with a new secret seed\nwhere it is missing; the reports name "
     "the file, never\nthe seed",
     nullptr, false, true, 0, 0, false},
    {"--only", nullptr, takes_value, "N|NAME",
     [](options_t& o, const std::string&, const std::string& v, std::string&) {
       // Kept as text, since it may be a number or a name. only_given is needed because "" is a
       // value of its own here and could not be told from an option left out.
       o.only = v;
       o.only_given = true;
       return true;
     },
     [](const options_t& o) { return when(o.only_given, o.only); },
     "judge only random instance N, the case NAME or the\ngraded instance GROUP-N", nullptr, true,
     false, 0, 0, false},
    {"--per-group", nullptr, takes_value, "N",
     COUNT_FIELD(per_group, 0, 10000, "a number from 0 to 10000"),
     "graded instances per group (default %D)", nullptr, false, false, 10, 1, true},
    {"--cases", nullptr, takes_value, "DIR", TEXT_FIELD(cases_dir), "also judge every DIR/NAME.in",
     nullptr, false, true, 8, 9, false},
    {"--jobs", nullptr, takes_value, "N", COUNT_FIELD(jobs, 1, 256, "a number from 1 to 256"),
     "runs in parallel (default: the processors it may use)", nullptr, false, false, 0, 0, false},
    {"--spread", nullptr, takes_none, nullptr, SWITCH_FIELD(spread),
     "let each run use every processor the judge may use\n(default: each job keeps to a free one "
     "of its own)",
     nullptr, false, false, 0, 0, false},
    {"--time-limit", nullptr, takes_value, "S", SECONDS_FIELD(time_limit, 3600),
     "processor time per run in seconds (default %D); a run\nends after %W times as long in wall "
     "time all the same",
     nullptr, false, false, 1, 2, false},
    {"--memory-limit", nullptr, takes_value, "MB",
     COUNT_FIELD(memory_mb, 1, uint64_t{1} << 30, "a number of megabytes"),
     "memory per run (default %D): resident memory where the\njudge can make control groups, "
     "else address space",
     nullptr, false, false, 2, 3, false},
    {"--output-limit", nullptr, takes_value, "MB",
     COUNT_FIELD(output_mb, 1, uint64_t{1} << 30, "a number of megabytes"),
     "standard output and error per run, and file size (default %D)", nullptr, false, false, 3, 4,
     false},
    {"--process-limit", nullptr, takes_value, "N",
     COUNT_FIELD(process_limit, 1, uint64_t{1} << 20, "a number from 1 to 1048576"),
     "processes and threads per run (default %D)", nullptr, false, false, 4, 5, false},
    {"--disk-limit", nullptr, takes_value, "MB",
     COUNT_FIELD(disk_mb, 1, uint64_t{1} << 20, "a number from 1 to 1048576"),
     "size of each writable place of a run (default %D)", nullptr, false, false, 5, 6, false},
    {"--sandbox", nullptr, takes_value, "KIND",
     [](options_t& o, const std::string& n, const std::string& v, std::string& e) {
       return choice_option(n, v, sandbox_names, o.sandbox, e);
     },
     [](const options_t& o) { return words_t{sandbox_name(o.sandbox)}; },
     "auto, strict, bwrap, user or none (default %D: the best\nthis machine offers; strict: "
     "refuse to judge without all\nof it; user: as root without namespaces, each run as a\nuser "
     "of its own)",
     nullptr, false, false, 7, 8, false},
    {"--bind", nullptr, takes_value, "DIR",
     [](options_t& o, const std::string&, const std::string& v, std::string&) {
       // Each --bind adds a folder, in the order given; it does not replace the one before.
       o.bind_dirs.push_back(v);
       return true;
     },
     [](const options_t& o) { return o.bind_dirs; },
     "show DIR read-only to the runs (for interpreters elsewhere)", nullptr, false, true, 6, 7,
     false},
    {"--run-uid", nullptr, takes_value, "N",
     COUNT_FIELD(run_uid, 1, 4294967294u, "a user number from 1 to 4294967294"),
     "as root, the user (and group) number of the runs\n(default %D, which should name nobody)",
     [] { return number_word(default_run_uid); }, false, false, 0, 0, false},
    {"--check-sandbox", nullptr, takes_none, nullptr, SWITCH_FIELD(check_sandbox),
     "print what isolation the runs get here (at the --sandbox\nlevel given), and what is missing",
     nullptr, false, false, 0, 0, false},
    {"--stop-on-first", nullptr, takes_none, nullptr, SWITCH_FIELD(stop_on_first),
     "stop at the first instance that does not agree", nullptr, false, false, 0, 0, false},
    {"--no-shrink", nullptr, takes_none, nullptr, SWITCH_FIELD(no_shrink),
     "report failing instances as they are", nullptr, false, false, 0, 17, false},
};

// The options after the reports'.
const option_row_t scoring_and_class_options[] = {
    {"--groups", nullptr, takes_value, "FILE", TEXT_FIELD(groups_file),
     "points per group of instances (lines: GROUP POINTS)", nullptr, false, true, 0, 0, false},
    {"--group", nullptr, takes_value, "NAME", TEXT_FIELD(group),
     "exit 0 when the group NAME passed, 1 when not", nullptr, false, true, 0, 0, false},
    {"--reveal", nullptr, takes_value, "WHAT",
     [](options_t& o, const std::string& n, const std::string& v, std::string& e) {
       return choice_option(n, v, reveal_words, o.reveal, e);
     },
     [](const options_t& o) { return words_t{reveal_word(o.reveal)}; },
     "what the reports show: full, %D (default)\nor verdict", nullptr, false, false, 0, 14, false},
    {"--budget", nullptr, takes_value, "S",
     [](options_t& o, const std::string& n, const std::string& v, std::string& e) {
       // budget_given records that a value was chosen, so that a budget equal to the default can
       // still be told from no --budget.
       o.budget_given = parse_seconds(n, v, 86400, o.budget, e);
       return o.budget_given;
     },
     [](const options_t& o) { return words_t{seconds_word(o.budget)}; },
     "seconds per program for what does not score: random\nand corpus instances, shrinking, "
     "diagnosis (default:\nnone; %D for a class)",
     [] { return seconds_word(class_budget_seconds); }, false, false, 0, 11, true},
    {"--cap", nullptr, takes_value, "S", SECONDS_FIELD(cap, 864000),
     "seconds per program at most; a program that needs more\nis incomplete (default %D)", nullptr,
     false, false, 0, 12, true},
    {"--no-corpus", nullptr, takes_none, nullptr, SWITCH_FIELD(no_corpus),
     "leave out the built-in corpus", nullptr, false, false, 9, 10, false},
    {"--class", nullptr, takes_value, "SUBMISSIONS", TEXT_FIELD(class_dir),
     "grade every entry of SUBMISSIONS (needs --out)", nullptr, false, true, 0, 0, false},
    {"--out", nullptr, takes_value, "DIR", TEXT_FIELD(out_dir),
     "where the gradebook, the page and each student's files go", nullptr, false, true, 0, 0,
     false},
    {"--build", nullptr, takes_value, "CMD", TEXT_FIELD(build_command),
     "build command of each submission ({dir} is its folder)", nullptr, false, true, 0, 15, false},
    {"--run", nullptr, takes_value, "CMD", TEXT_FIELD(run_command),
     "command that runs a submission ({dir}, {file})", nullptr, false, true, 0, 16, false},
    {"--shard", nullptr, takes_value, "K/N",
     [](options_t& o, const std::string&, const std::string& v, std::string& e) {
       // parse_shard writes neither field when it fails. One message covers a missing slash, text
       // that is no number and a K outside 1 to N.
       if (parse_shard(v, o.shard, o.shards)) return true;
       e = "--shard needs K/N with 1 <= K <= N, not '" + v + "'";
       return false;
     },
     [](const options_t& o) {
       // 0 shares stand for no --shard, since parse_shard lets no N below 1 through.
       return when(o.shards > 0, std::to_string(o.shard) + "/" + std::to_string(o.shards));
     },
     "grade only the K-th of N shares of the class", nullptr, false, false, 0, 0, false},
    {"--merge", nullptr, value_kind_t::words, "DIR...",
     [](options_t& o, const std::string&, const std::string& v, std::string&) {
       // One call takes one word, so the folders of a --merge add up over several calls.
       o.merge_dirs.push_back(v);
       return true;
     },
     [](const options_t& o) { return o.merge_dirs; }, "join the results of shares into --out DIR",
     nullptr, false, true, 0, 0, false},
    {"--help", "-h", takes_none, nullptr, SWITCH_FIELD(help), "this text", nullptr, false, false, 0,
     0, false},
    {"--version", nullptr, takes_none, nullptr, SWITCH_FIELD(version), "the version", nullptr,
     false, false, 0, 0, false},
};

#undef TEXT_FIELD
#undef SWITCH_FIELD
#undef COUNT_FIELD
#undef SECONDS_FIELD

// The option that asks for a report kind's file or folder.
option_row_t report_option(const report_kind_t& k) {
  // A pointer to the member of reports that this kind fills. The lambdas capture it by value, so
  // they do not depend on k. Lambdas that capture do not convert to plain function pointers, so
  // set and written have to be std::function.
  const auto path = k.path;
  return {k.option,
          nullptr,
          takes_value,
          k.value,
          [path](options_t& o, const std::string&, const std::string& v, std::string&) {
            o.reports.*path = v;
            return true;
          },
          [path](const options_t& o) { return when(!(o.reports.*path).empty(), o.reports.*path); },
          k.help,
          nullptr,
          false,
          true,
          0,
          0,
          false};
}

}  // namespace

const std::vector<option_row_t>& option_table() {
  // Built on the first call and unchanged after it, so the row pointers that option_named gives
  // out stay valid while the program runs.
  static const std::vector<option_row_t> table = [] {
    std::vector<option_row_t> t(std::begin(judging_options), std::end(judging_options));
    // A kind whose option is null gets no row. The rest stand between the two arrays, which is
    // their place in the help text.
    for (const auto& k : report_kinds())
      if (k.option) t.push_back(report_option(k));
    t.insert(t.end(), std::begin(scoring_and_class_options), std::end(scoring_and_class_options));
    return t;
  }();
  return table;
}

// Matches the whole word, so "--count=5" is not found until the caller has split it. short_name is
// null in rows without one and must be tested before the comparison with a string.
const option_row_t* option_named(const std::string& name) {
  for (const auto& row : option_table())
    if (name == row.name || (row.short_name && name == row.short_name)) return &row;
  return nullptr;
}

// %g keeps six significant digits and drops trailing zeros: 864000 gives "864000", 0.1234567 gives
// "0.123457".
std::string seconds_word(double s) {
  char b[32];
  snprintf(b, sizeof b, "%g", s);
  return b;
}

std::string reveal_word(reveal_t reveal) { return reveal_words[static_cast<size_t>(reveal)]; }
