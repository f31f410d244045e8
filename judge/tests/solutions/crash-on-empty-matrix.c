/* Fault: divides by the column count of an empty matrix; [] ends in SIGFPE. */
#define FAULT_CRASH_ON_EMPTY_MATRIX
#include "correct.c"
