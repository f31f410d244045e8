/* Fault: exits with status 1 instead of 100 after unacceptable input. */
#define FAULT_WRONG_STATUS
#include "correct.c"
