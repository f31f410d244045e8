// A run judged in layers, so that one fault costs one group: the content
// (whether the input was accepted or rejected as the reference did, and
// the result's values and shape) and the form (the exact bytes of the
// result line or of the error report, the stream and the exit status).
// A result written with other blanks, without its final newline or with
// another status has the right content and the wrong form; a crash, a run
// at a limit, a rejection of what the reference accepts or other values
// are wrong content.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/verdict.h"

struct layers_t {
  bool accepted = false;  // the reference accepted the input
  bool content = false;
  bool form = false;  // the exact outcome; never right where the content is wrong
};

layers_t judge_layers(const judged_t& j);

// The values of a matrix written as `[1 2; 3 4]`, read loosely: any white
// space around the brackets, numbers and ';', commas as separators, signs
// and leading zeros; each value as its digits with its sign ("-12", "0").
// Nothing when the text is no matrix with rows of one length.
std::optional<std::vector<std::vector<std::string>>> read_matrix(const std::string& text);
