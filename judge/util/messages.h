// The judge's messages on standard error, each one line that names the
// judge first.
#pragma once

#include <string>

// Prints "tamrilo8-hw12k-judge: MESSAGE" and a newline on standard error.
void print_error(const std::string& message);
