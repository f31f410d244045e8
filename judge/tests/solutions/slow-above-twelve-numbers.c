/* Fault: becomes hopelessly slow once the input holds more than 12 numbers. */
#define FAULT_SLOW_ABOVE_TWELVE_NUMBERS
#include "correct.c"
