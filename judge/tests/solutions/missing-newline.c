/* Fault: writes no newline after the result line. */
#define FAULT_MISSING_NEWLINE
#include "correct.c"
