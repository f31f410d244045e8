/*
 * Turns the argument list into options_t and options_t back into text, both by the rows of
 * option_table. parse_options lets read_options consume words up to PROGRAM, then hands the index
 * reached to check_options, which refuses combinations that clash and stores the program with its
 * arguments. The help text, the replay options and the settings text walk the same table, so a
 * row's fields decide how an option is read, shown and written again.
 */
#include "command_line.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "option_table.h"
#include "reports/report_kinds.h"
#include "reports/shell_quote.h"
#include "running/run_limits.h"

#ifndef GENREF_VERSION
// The version is part of a class's key through version_text, so a build with another value grades
// recorded students again.
#define GENREF_VERSION "unknown"
#endif

namespace {

// One row of the help text: the name and its value in a column of 19,
// the help lines beside it.
std::string help_rows(const option_row_t& row) {
  constexpr size_t column = 19;
  std::string label = row.short_name ? std::string(row.short_name) + ", " + row.name : row.name;
  if (row.value) label += std::string(" ") + row.value;
  const words_t shown = row.written(options_t{});
  // The row's own word for its default comes first, then the first word written from untouched
  // options, then nothing.
  const std::string dflt = row.default_word ? row.default_word()
                           : shown.empty()  ? std::string()
                                            : shown[0];
  // The help begins at 2 + 19 = 21 characters: a label of 10 gets 9 blanks, one of 17 gets 2. A
  // longer label still gets 2 and pushes its first help line to the right.
  std::string help = row.help,
              t = "  " + label +
                  std::string(label.size() + 2 > column ? 2 : column - label.size(), ' ');
  // Each round searches from the start again, so the text put in must not itself contain the
  // placeholder, or the loop would not end.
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
  // rank points to a member of the row, so one function serves both the replay list and the
  // settings list. The rows are kept by address and must outlive this loop.
  for (const auto& row : option_table())
    if (row.*rank > 0) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(),
            [&](const option_row_t* a, const option_row_t* b) { return a->*rank < b->*rank; });
  const options_t defaults;
  std::string s;
  for (const option_row_t* row : rows) {
    const words_t values = row->written(o);
    // Compared as written words, so an option given with its default value is left out like one
    // not given.
    if (values == row->written(defaults) && !(with_always && row->always)) continue;
    // The name is repeated for each value: two values give " NAME v1 NAME v2". A flag shows its
    // name once per word written, so it needs at least one word to appear.
    for (const auto& v : values)
      s += std::string(" ") + row->name +
           (row->kind == value_kind_t::none ? "" : " " + (row->quoted ? shell_quote(v) : v));
  }
  return s;
}

}  // namespace

std::string version_text() { return std::string("tamrilo8-hw12k-judge ") + GENREF_VERSION + "\n"; }

std::string help_text() {
  std::string t =
      "Usage: tamrilo8-hw12k-judge [OPTIONS] [--] PROGRAM [ARG...]\n"
      "Runs PROGRAM on the built-in corpus of edge cases and on random instances,\n"
      "compares standard output, standard error and exit status with the reference\n"
      "(tamrilo8-hw12k-genref), and reports each kind of failure with a shrunk\n"
      "instance, a diagnosis and the command that replays it.\n"
      "\n";
  for (const auto& row : option_table()) {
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
  for (; i < argc; ++i) {
    std::string a = argv[i];
    // The marker is skipped, which lets PROGRAM's own name begin with a dash.
    if (a == "--") {
      ++i;
      break;
    }
    // An empty word or a lone "-" is taken as PROGRAM, not as an option.
    if (a.size() < 2 || a[0] != '-') break;
    const option_row_t* row = option_named(a);
    if (row && row->kind == value_kind_t::none) {
      row->set(o, a, "", error);
      continue;
    }
    if (row && row->kind == value_kind_t::words) {
      // NAME WORD...: every following word up to the next option.
      while (i + 1 < argc && argv[i + 1][0] != '-') row->set(o, a, argv[++i], error);
      // Looks at merge_dirs itself, so a second option of this kind would need a check of its own.
      if (o.merge_dirs.empty()) {
        error = a + " needs the directories of the shares";
        return false;
      }
      continue;
    }
    // Options with a value: --name VALUE or --name=VALUE.
    std::string name = a, value;
    // Split at the first '=', so "--run=a=b" gives the value "a=b". The whole word matched no row,
    // hence the second lookup by name.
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
      // The next word is the value even when it begins with a dash.
      value = argv[++i];
    }
    // A flag written with "=VALUE" ends here too, since its row takes no value.
    if (!row || row->kind != value_kind_t::value) {
      error = "unknown option " + name;
      return false;
    }
    if (!row->set(o, name, value, error)) return false;
    // Checked after the setter, whose own message for an empty value therefore comes first.
    if (value.empty() && !row->may_be_empty) {
      error = name + " needs a value";
      return false;
    }
  }
  return true;
}

// The options that go together, and PROGRAM or its absence.
bool check_options(int argc, char** argv, int i, options_t& o, std::string& error) {
  // Tested before the rest, so these three work without a PROGRAM and beside options that would
  // clash.
  if (o.help || o.version || o.check_sandbox) return true;
  if (o.seed_given && !o.seed_file.empty()) {
    error = "--seed and --seed-file do not go together";
    return false;
  }
  const bool grading = !o.class_dir.empty() || !o.merge_dirs.empty();
  if (!o.class_dir.empty() && !o.merge_dirs.empty()) {
    error = "--class and --merge do not go together";
    return false;
  }
  // True when just one of the two sides is given: grading without a folder, or a folder without
  // grading.
  if (grading != !o.out_dir.empty()) {
    error = grading ? std::string(o.class_dir.empty() ? "--merge" : "--class") + " needs --out DIR"
                    : "--out goes with --class or --merge";
    return false;
  }
  // class_dir is empty for a merge as well, so these three options are refused there too. Only the
  // first one found is named.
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
    for (const auto& k : report_kinds())
      if (k.option && !(o.reports.*k.path).empty()) {
        error = std::string(k.option) +
                " goes with a PROGRAM; a class writes each student's files into --out";
        return false;
      }
    // Words left over after the options would be a PROGRAM.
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
  for (++i; i < argc; ++i) o.args.push_back(argv[i]);
  return true;
}

}  // namespace

bool parse_options(int argc, char** argv, options_t& o, std::string& error) {
  if (argc > 0 && argv[0] && *argv[0]) o.invoked_as = argv[0];
  int i = 1;
  // i is passed by reference and carries PROGRAM's place from the first call to the second, which
  // is skipped when the first fails and so keeps its message.
  return read_options(argc, argv, i, o, error) && check_options(argc, argv, i, o, error);
}

std::string replay_options(const options_t& o) {
  return written_options(o, &option_row_t::replay, false);
}

std::string settings_options(const options_t& o) {
  // Drops the blank that written_options puts before each name. substr(1) throws on an empty
  // string, so at least one settings row has to be always written.
  return written_options(o, &option_row_t::settings, true).substr(1);
}
