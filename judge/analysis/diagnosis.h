// The diagnosis of a failure: one line naming a known wrong reading of the
// input language that gives exactly the program's outcome on the failing
// instance, or a plain fact about the instance. Only what was checked:
// every reading is evaluated on the instance (oracles/model.h) and
// compared, byte for byte and status for status, with what the program
// did; a fact about an experiment is stated only after the experiment was
// run.
//
// The readings: without operator precedence; 64-bit arithmetic (numbers
// read as 32-bit or as 64-bit values); the last definition of a letter
// used instead of the first; blanks or tabs in the expression rejected;
// the expression read as one line; only an empty line (not a line of
// blanks) ending the definitions; definitions confined to one line. The
// forms of output: the error message on standard output, a missing or
// extra newline, a carriage return before the newline, different blanks
// in the result line, the error message without its newline, the right
// outputs with another exit status. The facts:
// why the reference rejects the instance (when the program crashed, hung
// or did not reject it), that the program rejects an instance the
// reference accepts, that a memory request was refused, that the run
// ended with an uncaught exception (stack_trace.h), and whether the same
// instance with every matrix cut to 10 x 10 agrees.
#pragma once

#include <functional>
#include <string>

#include "analysis/verdict.h"

// Judges one more instance (for an experiment); false when it cannot.
using judge_one_t = std::function<bool(const std::string&, judged_t&)>;

// "" when nothing was found.
std::string diagnose(const std::string& instance, const judged_t& judged,
                     const judge_one_t& judge_one);
