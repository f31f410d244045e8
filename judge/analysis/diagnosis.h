// The diagnosis of a failure: one line naming the fault of the catalogue
// (analysis/catalogue.h) that gives exactly the program's run on the
// failing instance, in the fault's words, or a plain fact about the
// instance. Only what was checked: every fault is evaluated on the
// instance (oracles/model.h) and compared, byte for byte and status for
// status (the signal of a crash, a run that does not end), with what the
// program did; a fact about an experiment is stated only after the
// experiment was run.
//
// Where no fault explains it: the right outputs with another exit status,
// other blanks in the result line, an extra newline after the error
// message. The facts: that a memory request was refused; whether the same
// instance with every matrix cut to 10 x 10 agrees; for a run into the
// time limit, whether the same instance with a newline at its end passes
// (it hangs at the end of the input) or with its last definition dropped
// ends in time (it is slow on larger inputs); why the reference rejects
// the instance (when the program crashed, hung or did not reject it);
// that the run ended with an uncaught exception (stack_trace.h); which
// construct a crash or a rejection of an accepted input trips on.
#pragma once

#include <functional>
#include <string>

#include "analysis/catalogue.h"
#include "analysis/verdict.h"

// Judges one more instance (for an experiment); false when it cannot.
using judge_one_t = std::function<bool(const std::string&, judged_t&)>;

// "" when nothing was found. With `allowed`, only the faults of the
// catalogue it allows are named (for a shrunk instance, those that also
// explain the failure it was shrunk from).
std::string diagnose(const std::string& instance, const judged_t& judged,
                     const judge_one_t& judge_one, const fault_filter_t& allowed = nullptr);
