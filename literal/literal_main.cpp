// The plain reading as a program of its own, to compare what the program
// does to its surroundings (the offset it leaves on a seekable standard
// input, the address space it needs) with what a plain fgetc/fscanf reading
// with copies of every operand does.
#include <cstdio>
#include <string>

#include "literal_solution.h"

int main() {
  std::string out;
  const int status = literal_solve(stdin, out);
  if (status != 0)
    fputs("Error: Chybny vstup!\n", stderr);
  else
    fputs(out.c_str(), stdout);
  return status;
}
