/*
 * Turns the command line into an options_t and writes options back as text. option_table drives
 * both directions: a row's set stores a value, its written gives the value back as words.
 * parse_options reads options up to the program's name and then checks which of them go together,
 * so a bad value is reported before a bad combination. help_text takes most defaults it shows from
 * written on a fresh options_t, and replay_options and settings_options compare with the same
 * defaults to decide what to write.
 */
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "reports/shell_quote.h"
#include "running/run_limits.h"
#include "running/worker.h"

#ifndef GENREF_VERSION
#define GENREF_VERSION "unknown"
#endif

namespace {

using words_t = std::vector<std::string>;

// Only digits pass, so signs, spaces and "1e6" are refused. strtoull alone would accept "-1" and
// wrap it round to the largest value.
bool parse_count(const std::string& s, uint64_t& v, uint64_t max) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  // Cleared first because strtoull only sets errno, here for a number past 64 bits such as
  // 18446744073709551616; an error left from earlier would refuse good input.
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
  // The form !(t > 0) also catches NaN, which is not above 0 in any comparison. *end is the first
  // character strtod did not read, so "1.5h" is refused, while "1e3" passes where max allows it.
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
  size_t slash = s.find('/');
  uint64_t a = 0, b = 0;
  // npos is tested first, as slash + 1 would wrap to 0 without a slash. "3/4" gives K = 3 and N =
  // 4; "/4" fails on the empty part, "5/4" on a > b. With a >= 1 and b >= a, N cannot be 0.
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
  // n is a local, so v changes only when both bounds hold. The message names the range through
  // what, which has to be kept in step with low and high by hand.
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
  for (size_t k = 0; k < N; ++k)
    if (value == words[k]) {
      v = static_cast<E>(k);
      return true;
    }
  std::string list;
  // For reveal_words k = 0 adds "full", k = 1 ", first-difference" and k = 2 " or verdict", since
  // only k + 1 < 3 gives a comma.
  for (size_t k = 0; k < N; ++k)
    list += (k == 0 ? "" : k + 1 < N ? ", " : " or ") + std::string(words[k]);
  error = name + " needs " + list + ", not '" + value + "'";
  return false;
}

// The order must be that of reveal_t, as choice_option casts a position to the enum and
// reveal_word indexes with it.
const char* const reveal_words[] = {"full", "first-difference", "verdict"};

// Six significant digits at most, without trailing zeros: 2.50 is written "2.5". written_options
// compares these words, not the doubles.
std::string seconds_word(double s) {
  char b[32];
  snprintf(b, sizeof b, "%g", s);
  return b;
}

std::string number_word(uint64_t n) { return std::to_string(n); }

// written_options prints nothing for an empty list, but prints the option's name for a list with
// one "".
words_t when(bool set, const std::string& value) { return set ? words_t{value} : words_t{}; }

// How an option is written.
enum class value_kind_t {
  none,   // a switch
  value,  // NAME VALUE or NAME=VALUE
  words,  // NAME WORD... up to the next option (--merge)
};

// One option: its name, how it takes its value, what it sets, how its
// value is written again, its help lines and where it stands in the
// replay commands and a class's settings.
struct option_row_t {
  // Compared whole by option_named, so read_options looks up a word with "=VALUE" again by the
  // part before the sign.
  const char* name;
  const char* short_name;  // "-h", or nullptr
  value_kind_t kind;
  const char* value;  // the value's name in the help text
  // Sets the field from the value (a switch's is ""); false with the message.
  bool (*set)(options_t& o, const std::string& name, const std::string& value, std::string& error);
  // The field's values as written again: none when a switch is off or a
  // text is not given, "" for a switch that is on.
  words_t (*written)(const options_t& o);
  // The help lines after the name, '\n' between them; %D stands for the
  // default, %W for the factor of the wall-time limit.
  const char* help;
  std::string (*default_word)();  // the default shown for %D, when not the field's own
  bool may_be_empty;              // "" is a value of its own
  bool quoted;                    // written again through the shell quoter
  // written_options sorts by this number, so no two rows may share a place other than 0, or their
  // order would be open.
  int replay;                     // its place in replay_options, 0 for none
  int settings;                   // its place in settings_options, 0 for none
  // Takes effect through settings_options only; replay_options passes with_always as false.
  bool always;                    // in the settings even at its default
};

// The setter and the values as written of a field of each kind: a text
// (not checked here), a switch, a whole number from LOW to HIGH, seconds
// above 0 up to HIGH.
#define TEXT_FIELD(field)                                                    \
  [](options_t& o, const std::string&, const std::string& v, std::string&) { \
    o.field = v;                                                             \
    return true;                                                             \
  },                                                                         \
      [](const options_t& o) { return when(!o.field.empty(), o.field); }
#define SWITCH_FIELD(field)                                                \
  [](options_t& o, const std::string&, const std::string&, std::string&) { \
    o.field = true;                                                        \
    return true;                                                           \
  },                                                                       \
      [](const options_t& o) { return when(o.field, ""); }
// x holds the checked number before the cast to the field's type, so high has to be within what
// that type can hold. The written form exists even at the default, which is where help_rows gets
// the text for %D.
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

// Rows end with may_be_empty, quoted, replay, settings and always. --cases ends with false, true,
// 8, 9, false: an empty folder name is refused, the folder is quoted when written, it stands
// eighth in the replay commands and ninth in the settings, and it is left out when not given.
constexpr value_kind_t takes_none = value_kind_t::none;
constexpr value_kind_t takes_value = value_kind_t::value;

// Every option, in the order of the help text.
const option_row_t option_table[] = {
    {"--count", nullptr, takes_value, "N",
     COUNT_FIELD(count, 0, uint64_t{1} << 40, "a number of instances"),
     "random instances (default %D)", nullptr, false, false, 0, 0, false},
    {"--seed", nullptr, takes_value, "S",
     [](options_t& o, const std::string& n, const std::string& v, std::string& e) {
       // A seed of 0 is valid, so a flag and not the number tells whether one was given.
       o.seed_given = count_option(n, v, 0, UINT64_MAX, "a non-negative integer", o.seed, e);
       return o.seed_given;
     },
     [](const options_t& o) { return when(o.seed_given, number_word(o.seed)); },
     "seed of the random instances (default: from the clock;\nalways printed)", nullptr, false,
     false, 0, 0, false},
    {"--only", nullptr, takes_value, "N|NAME",
     [](options_t& o, const std::string&, const std::string& v, std::string&) {
       // only_given lets --only with an empty value count as given. No check is made here of
       // whether the word is a number, a case or a graded instance.
       o.only = v;
       o.only_given = true;
       return true;
     },
     [](const options_t& o) { return when(o.only_given, o.only); },
     "judge only random instance N, the case NAME or the\ngraded instance GROUP-N", nullptr, true,
     false, 0, 13, false},
    {"--per-group", nullptr, takes_value, "N",
     COUNT_FIELD(per_group, 0, 10000, "a number from 0 to 10000"),
     "graded instances per group (default %D)", nullptr, false, false, 10, 1, true},
    {"--cases", nullptr, takes_value, "DIR", TEXT_FIELD(cases_dir), "also judge every DIR/NAME.in",
     nullptr, false, true, 8, 9, false},
    {"--jobs", nullptr, takes_value, "N", COUNT_FIELD(jobs, 1, 256, "a number from 1 to 256"),
     "runs in parallel (default: the processors it may use)", nullptr, false, false, 0, 0, false},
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
       // Repeating --bind adds folders; written returns the whole list, so written_options prints
       // one --bind for each.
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
     "print what isolation the runs get here, and what is missing", nullptr, false, false, 0, 0,
     false},
    {"--stop-on-first", nullptr, takes_none, nullptr, SWITCH_FIELD(stop_on_first),
     "stop at the first instance that does not agree", nullptr, false, false, 0, 0, false},
    {"--no-shrink", nullptr, takes_none, nullptr, SWITCH_FIELD(no_shrink),
     "report failing instances as they are", nullptr, false, false, 0, 17, false},
    {"--save", nullptr, takes_value, "DIR", TEXT_FIELD(save_dir),
     "write each failing instance and its outputs to DIR", nullptr, false, true, 0, 0, false},
    {"--json", nullptr, takes_value, "FILE", TEXT_FIELD(json_file),
     "write a machine-readable report", nullptr, false, true, 0, 0, false},
    {"--junit", nullptr, takes_value, "FILE", TEXT_FIELD(junit_file), "write a JUnit XML report",
     nullptr, false, true, 0, 0, false},
    {"--gradescope", nullptr, takes_value, "FILE", TEXT_FIELD(gradescope_file),
     "write a Gradescope results.json", nullptr, false, true, 0, 0, false},
    {"--prairielearn", nullptr, takes_value, "FILE", TEXT_FIELD(prairielearn_file),
     "write a PrairieLearn results.json", nullptr, false, true, 0, 0, false},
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
       if (parse_shard(v, o.shard, o.shards)) return true;
       e = "--shard needs K/N with 1 <= K <= N, not '" + v + "'";
       return false;
     },
     [](const options_t& o) {
       return when(o.shards > 0, std::to_string(o.shard) + "/" + std::to_string(o.shards));
     },
     "grade only the K-th of N shares of the class", nullptr, false, false, 0, 0, false},
    {"--merge", nullptr, value_kind_t::words, "DIR...",
     [](options_t& o, const std::string&, const std::string& v, std::string&) {
       // read_options calls this once for each word after --merge, then looks at merge_dirs to see
       // that there was one.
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

// The first option of the class's part of the help text.
constexpr const char* first_class_option = "--class";

const option_row_t* option_named(const std::string& name) {
  for (const auto& row : option_table)
    if (name == row.name || (row.short_name && name == row.short_name)) return &row;
  return nullptr;
}

// One row of the help text: the name and its value in a column of 19,
// the help lines beside it.
std::string help_rows(const option_row_t& row) {
  constexpr size_t column = 19;
  std::string label = row.short_name ? std::string(row.short_name) + ", " + row.name : row.name;
  if (row.value) label += std::string(" ") + row.value;
  // A fresh options_t supplies the word for %D, so the help follows a changed default by itself.
  // default_word goes first, for rows where the field's default is not what the text speaks of, as
  // with the class budget.
  const words_t shown = row.written(options_t{});
  const std::string dflt = row.default_word ? row.default_word()
                           : shown.empty()  ? std::string()
                                            : shown[0];
  // The 13 characters of "--per-group N" get 19 - 13 = 6 spaces, so its help starts after 2 + 13 +
  // 6 = 21 characters, the indent of the lines that follow. A label above 17 characters gets 2
  // spaces and pushes its first line to the right.
  std::string help = row.help,
              t = "  " + label +
                  std::string(label.size() + 2 > column ? 2 : column - label.size(), ' ');
  // Each turn searches from the start, so the loop ends only because the inserted word does not
  // hold %D itself.
  for (size_t at; (at = help.find("%D")) != std::string::npos;) help.replace(at, 2, dflt);
  for (size_t at; (at = help.find("%W")) != std::string::npos;)
    help.replace(at, 2, seconds_word(wall_time_factor));
  for (char c : help) t += c == '\n' ? "\n" + std::string(column + 2, ' ') : std::string(1, c);
  return t + "\n";
}

// The options of `rank` (a row's place in a list, 0 for none) whose value
// is not the default, or is always written, in the order of their places.
std::string written_options(const options_t& o, int option_row_t::*rank, bool with_always) {
  std::vector<const option_row_t*> rows;
  for (const auto& row : option_table)
    if (row.*rank > 0) rows.push_back(&row);
  // The table is in help order, the lists have their own: --per-group comes early in the table,
  // but last by replay (10) and first by settings (1).
  std::sort(rows.begin(), rows.end(),
            [&](const option_row_t* a, const option_row_t* b) { return a->*rank < b->*rank; });
  const options_t defaults;
  std::string s;
  for (const option_row_t* row : rows) {
    const words_t values = row->written(o);
    // Values are compared in written form. --per-group at its default is skipped in the replay
    // commands but written in the settings, where with_always is true.
    if (values == row->written(defaults) && !(with_always && row->always)) continue;
    // Each value gets the name before it again, and each item starts with a space: a memory limit
    // of 512 is written " --memory-limit 512". A switch holds one empty value and writes its name
    // alone.
    for (const auto& v : values)
      s += std::string(" ") + row->name +
           (row->kind == value_kind_t::none ? "" : " " + (row->quoted ? shell_quote(v) : v));
  }
  return s;
}

}  // namespace

std::string reveal_word(reveal_t reveal) { return reveal_words[static_cast<size_t>(reveal)]; }

std::string version_text() { return std::string("tamrilo8-hw12k-judge ") + GENREF_VERSION + "\n"; }

std::string help_text() {
  std::string t =
      "Usage: tamrilo8-hw12k-judge [OPTIONS] [--] PROGRAM [ARG...]\n"
      "Runs PROGRAM on the built-in corpus of edge cases and on random instances,\n"
      "compares standard output, standard error and exit status with the reference\n"
      "(tamrilo8-hw12k-genref), and reports each kind of failure with a shrunk\n"
      "instance, a diagnosis and the command that replays it.\n"
      "\n";
  for (const auto& row : option_table) {
    // Compared as strings, since == on two char pointers would compare addresses. The heading
    // comes once, before --class; the rows after it in the table fall under the same heading.
    if (std::string(row.name) == first_class_option) t += "\nA class (see the manual page):\n";
    t += help_rows(row);
  }
  return t +
         "\n"
         "Exit status: 0 when every instance agreed, 1 when any did not, 2 for a usage\n"
         "or setup error (such as a PROGRAM that cannot be run). For a class: 0 when\n"
         "every submission was graded or recorded, 2 for a setup error.\n";
}

namespace {

// Reads the options up to PROGRAM into o; `i` ends at PROGRAM's word.
bool read_options(int argc, char** argv, int& i, options_t& o, std::string& error) {
  // i is the caller's, and check_options goes on from where it stops. The setters write into o as
  // the words are read, so o is partly filled when an error ends the loop.
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    // A lone "-" or an empty word is no option and ends the reading as PROGRAM.
    if (a.size() < 2 || a[0] != '-') break;
    const option_row_t* row = option_named(a);
    if (row && row->kind == value_kind_t::none) {
      row->set(o, a, "", error);
      continue;
    }
    if (row && row->kind == value_kind_t::words) {
      // NAME WORD...: every following word up to the next option.
      while (i + 1 < argc && argv[i + 1][0] != '-') row->set(o, a, argv[++i], error);
      // merge_dirs stays empty when the next word starts with a dash or there is none. The check
      // names merge_dirs directly, which holds while --merge is the only row of this kind.
      if (o.merge_dirs.empty()) {
        error = a + " needs the directories of the shares";
        return false;
      }
      continue;
    }
    // Options with a value: --name VALUE or --name=VALUE.
    std::string name = a, value;
    // Split at the first =, so the value may hold others: "--build=make CC=cc" gives --build and
    // "make CC=cc".
    const size_t eq = a.find('=');
    if (eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      row = option_named(name);
    } else if (row) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      // The next word is taken whatever it starts with, so a value may begin with a dash.
      value = argv[++i];
    }
    // Also met by a switch or --merge with "=", such as "--help=1": the row is found, but its kind
    // is not value.
    if (!row || row->kind != value_kind_t::value) {
      error = "unknown option " + name;
      return false;
    }
    if (!row->set(o, name, value, error)) return false;
    // This comes after set, so numbers and word choices give their own message for an empty value;
    // it is the text options, whose setters take anything, that need the check.
    if (value.empty() && !row->may_be_empty) {
      error = name + " needs a value";
      return false;
    }
  }
  return true;
}

// The options that go together, and PROGRAM or its absence.
bool check_options(int argc, char** argv, int i, options_t& o, std::string& error) {
  // These print and end without judging, so combinations and a missing PROGRAM do not matter.
  if (o.help || o.version || o.check_sandbox) return true;
  const bool grading = !o.class_dir.empty() || !o.merge_dirs.empty();
  if (!o.class_dir.empty() && !o.merge_dirs.empty()) {
    error = "--class and --merge do not go together";
    return false;
  }
  // Both sides are booleans, so this fails when only one holds: grading without --out, or --out
  // without grading.
  if (grading != !o.out_dir.empty()) {
    error = grading ? std::string(o.class_dir.empty() ? "--merge" : "--class") + " needs --out DIR"
                    : "--out goes with --class or --merge";
    return false;
  }
  // With --merge class_dir is empty too, so these three are refused there as well. The message
  // names the first one found, in the order --shard, --build, --run.
  if (o.class_dir.empty() && (o.shards || !o.build_command.empty() || !o.run_command.empty())) {
    error = std::string(o.shards                   ? "--shard"
                        : !o.build_command.empty() ? "--build"
                                                   : "--run") +
            " goes with --class";
    return false;
  }
  if (grading && !o.group.empty()) {
    error = "--group goes with a PROGRAM";
    return false;
  }
  if (grading) {
    // A class writes each student's files into DIR.
    const std::pair<const char*, const std::string*> single[] = {
        {"--json", &o.json_file},
        {"--junit", &o.junit_file},
        {"--save", &o.save_dir},
        {"--gradescope", &o.gradescope_file},
        {"--prairielearn", &o.prairielearn_file}};
    for (const auto& file_option : single)
      if (!file_option.second->empty()) {
        error = std::string(file_option.first) +
                " goes with a PROGRAM; a class writes each student's files into --out";
        return false;
      }
    if (i < argc) {
      error = "a class takes no PROGRAM (use --run CMD): '" + std::string(argv[i]) + "'";
      return false;
    }
    return true;
  }
  if (i >= argc) {
    error = "no PROGRAM to judge (see --help)";
    return false;
  }
  o.program = argv[i];
  // What follows PROGRAM is passed on untouched, even words that look like options of the judge.
  for (++i; i < argc; ++i) o.args.push_back(argv[i]);
  return true;
}

}  // namespace

bool parse_options(int argc, char** argv, options_t& o, std::string& error) {
  // A process can be started with no argv[0] or an empty one; invoked_as then keeps its default.
  if (argc > 0 && argv[0] && *argv[0]) o.invoked_as = argv[0];
  int i = 1;
  return read_options(argc, argv, i, o, error) && check_options(argc, argv, i, o, error);
}

// The result is empty when nothing differs from the defaults, and otherwise starts with a space.
std::string replay_options(const options_t& o) {
  return written_options(o, &option_row_t::replay, false);
}

// substr(1) drops the leading space. It would throw on an empty string, which cannot occur here
// because --per-group has a settings place, is written even at its default and has a number as its
// written form.
std::string settings_options(const options_t& o) {
  return written_options(o, &option_row_t::settings, true).substr(1);
}
