// An independent, deliberately plain reading of the reference solution, for
// differential tests: it reads with the C library's fgetc and fscanf "%d",
// evaluates recursively with a copy of every operand, and keeps nothing in
// common with the program's own reader and evaluator.
#pragma once

#include <cstdio>
#include <string>

// Reads an instance from `in` and returns 0 with the result line in `out`,
// or 100 (with `out` empty) for unacceptable input.
int literal_solve(FILE* in, std::string& out);

// The same on a string (through fmemopen).
int literal_solve_text(const std::string& text, std::string& out);
