/* Fault: a number written with a + sign is an error. */
#define FAULT_REJECTS_PLUS_SIGN
#include "correct.c"
