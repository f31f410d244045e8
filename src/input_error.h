// The answer to input that the program does not accept, shared with the
// judge's own evaluator: the one message on standard error, and the exit
// status after it.
#pragma once

#include <cstddef>

constexpr char INPUT_ERROR_MESSAGE[] = "Error: Chybny vstup!\n";
constexpr size_t INPUT_ERROR_MESSAGE_LENGTH = sizeof INPUT_ERROR_MESSAGE - 1;
constexpr int INPUT_ERROR_STATUS = 100;
