// The judge's messages on standard error, each one line that names the
// judge first.
#pragma once

#include <string>

// "tamrilo8-hw12k-judge: MESSAGE" and a newline.
std::string message_line(const std::string& message);

// Prints message_line(message) on standard error.
void print_error(const std::string& message);
