/* Fault: treats a blank or tab in the expression as an error. */
#define FAULT_REJECTS_BLANK_IN_EXPRESSION
#include "correct.c"
