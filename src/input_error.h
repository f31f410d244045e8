// The answer to input that the program does not accept, shared with the
// judge's own evaluator: the one message on standard error, and the exit
// status after it.
#pragma once

#include <cstddef>

constexpr char kInputErrorMessage[] = "Error: Chybny vstup!\n";
constexpr size_t kInputErrorMessageLength = sizeof kInputErrorMessage - 1;
constexpr int kInputErrorStatus = 100;
