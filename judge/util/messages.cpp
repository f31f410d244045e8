/*
 * Formats a judge message as one prefixed line on stderr.
 */
#include "util/messages.h"

#include <cstdio>

void print_error(const std::string& message) {
  fprintf(stderr, "tamrilo8-hw12k-judge: %s\n", message.c_str());
}
