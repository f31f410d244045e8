// The judge's options, one row each: the name, how it takes its value,
// what it sets, how its value is written again, its help line and its
// place in the replay commands and in a class's settings. The options
// that ask for a report of one program are made from the report kinds
// (reports/report_kinds.h); the help text, the reading of the command
// line, the replay commands and a class's settings all come from here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "options.h"

using words_t = std::vector<std::string>;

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
  const char* name;
  const char* short_name;  // "-h", or nullptr
  value_kind_t kind;
  const char* value;  // the value's name in the help text
  // Sets the field from the value (a switch's is ""); false with the message.
  std::function<bool(options_t& o, const std::string& name, const std::string& value,
                     std::string& error)>
      set;
  // The field's values as written again: none when a switch is off or a
  // text is not given, "" for a switch that is on.
  std::function<words_t(const options_t& o)> written;
  // The help lines after the name, '\n' between them; %D stands for the
  // default, %W for the factor of the wall-time limit.
  const char* help;
  std::string (*default_word)();  // the default shown for %D, when not the field's own
  bool may_be_empty;              // "" is a value of its own
  bool quoted;                    // written again through the shell quoter
  int replay;                     // its place in replay_options, 0 for none
  int settings;                   // its place in settings_options, 0 for none
  bool always;                    // in the settings even at its default
};

// Every option, in the order of the help text.
const std::vector<option_row_t>& option_table();

// The row of an option's name (or short name), or null.
const option_row_t* option_named(const std::string& name);

// The first option of the class's part of the help text.
constexpr const char* first_class_option = "--class";

// Seconds as the options write them: "2", "0.5".
std::string seconds_word(double s);

// The words of --reveal (those of --sandbox are sandbox_name's).
std::string reveal_word(reveal_t reveal);
