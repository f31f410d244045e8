/* Fault: never compares the sizes of a product; a mismatch ends in SIGSEGV. */
#define FAULT_CRASH_ON_SIZE_MISMATCH
#include "correct.c"
