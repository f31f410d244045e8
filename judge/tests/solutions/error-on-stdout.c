/* Fault: writes the error message on standard output instead of standard error. */
#define FAULT_ERROR_ON_STDOUT
#include "correct.c"
