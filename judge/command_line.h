// The judge's command line:
//   tamrilo8-hw12k-judge [OPTIONS] [--] PROGRAM [ARG...]
//   tamrilo8-hw12k-judge [OPTIONS] --class SUBMISSIONS --out DIR
//   tamrilo8-hw12k-judge [OPTIONS] --merge DIR... --out DIR
// Options come before PROGRAM; every word from PROGRAM on is the program's.
// Read into the settings record (options.h), and written again for the
// replay commands and a class's settings, all by the table of options
// (option_table.h); the help text.
#pragma once

#include <string>

#include "options.h"

// False with a one-line message for a usage error.
bool parse_options(int argc, char** argv, options_t& o, std::string& error);

std::string help_text();
std::string version_text();

// The options that change what a run gives (limits, sandbox, case
// directory, corpus left out), as they would be written again: for the
// replay command.
std::string replay_options(const options_t& o);

// The options that decide a class's results, as they would be written
// again (--per-group, --budget and --cap always; the rest when not the
// default): the words of a class's settings.
std::string settings_options(const options_t& o);
