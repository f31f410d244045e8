// Small inline functions that the per-processor copies of the bulk reader
// and writer use too are always inlined: otherwise one out-of-line copy,
// compiled for some processor, might serve every caller.
#pragma once

#define ALWAYS_INLINE inline __attribute__((always_inline))
