// Generates the instances of a range of seeds (given to srand directly) and
// checks each through the solution mode:
//   gen_stress FIRST_SEED COUNT
// Prints a summary and "N passed, M failed"; exits non-zero on any fault.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "instance_check.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FIRST_SEED COUNT\n", argv[0]);
    return 2;
  }
  const unsigned long first = strtoul(argv[1], nullptr, 10);
  const unsigned long count = strtoul(argv[2], nullptr, 10);
  unsigned long failed = 0, random_size = 0, rejected = 0;
  for (unsigned long i = 0; i < count; ++i) {
    const unsigned seed = static_cast<unsigned>(first + i);
    instance_report r = check_instance(generate_with_seed(seed));
    random_size += r.random_size;
    rejected += !r.accepted;
    if (!r.fault.empty()) {
      if (++failed <= 5) fprintf(stderr, "seed %u: %s\n", seed, r.fault.c_str());
    }
  }
  printf("seeds %lu to %lu: %lu with a random size, %lu of them rejected\n", first,
         first + count - 1, random_size, rejected);
  printf("%lu passed, %lu failed\n", count - failed, failed);
  return failed ? 1 : 0;
}
