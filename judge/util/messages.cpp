/*
 * Gives each message its prefix and newline in one place, which printing reuses.
 */
#include "util/messages.h"

#include <cstdio>

std::string message_line(const std::string& message) {
  return "tamrilo8-hw12k-judge: " + message + "\n";
}

void print_error(const std::string& message) { fputs(message_line(message).c_str(), stderr); }
