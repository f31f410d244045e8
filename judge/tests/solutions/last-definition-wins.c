/* Fault: a name defined twice stands for its last definition, not its first. */
#define FAULT_LAST_DEFINITION_WINS
#include "correct.c"
