// Prints the method that the program's product uses on this machine for
// each product given as m,k,n,a,b (a and b: the operands' ranges, 8, 16 or
// 32 bits), one name a line; bench/workloads.py shows it beside its timings.
//   genref_kernel_choice 1024,1024,1024,8,8 64,64,64,32,8
#include <cstdio>

#include "kernel.h"

namespace {

bool to_range(unsigned bits, mat_range_t& r) {
  if (bits != 8 && bits != 16 && bits != 32) return false;
  r = static_cast<mat_range_t>(bits);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    size_t m, k, n;
    unsigned a, b;
    mat_range_t ra, rb;
    char end;
    if (sscanf(argv[i], "%zu,%zu,%zu,%u,%u%c", &m, &k, &n, &a, &b, &end) != 5 || !to_range(a, ra) ||
        !to_range(b, rb)) {
      fprintf(stderr, "usage: %s m,k,n,bits-of-a,bits-of-b ...\n", argv[0]);
      return 2;
    }
    printf("%s\n", mat_multiply_method(m, k, n, ra, rb));
  }
  return 0;
}
