// Merging the shares of a class graded apart (--shard K/N, each into a
// folder of its own): --merge DIR... --out DIR copies every student's
// folder into DIR and writes the class's files from their records. The
// shares must be of one class: the same seed and settings, and together
// every share once.
#pragma once

#include "options.h"

// --merge DIR... --out DIR; the exit status (0, or 2 for a setup error
// with its message on standard error).
int run_merge(const options_t& options);
