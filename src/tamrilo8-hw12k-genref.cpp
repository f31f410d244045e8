// Entry point: picks one of three courses from the program name and the
// arguments (help text, instance generator, reference solution) and returns
// its exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "generator.h"
#include "input.h"
#include "leak_checked.h"
#include "output.h"
#include "solve.h"

namespace {

const char kLabel[] = "12k";
const char kId[] = "$Id: tamrilo8-hw12k-genref 793 2022-02-12 11:43:31Z rk $";

// Status after a result or an instance that could not be written out
// (the conventional code for an input/output error).
constexpr int kStatusWriteFailed = 74;

void print_help(const char* program) {
  fprintf(stderr, "Generator and reference solution of the HW%s\n", kLabel);
  fprintf(stderr, "%s\n", kId);
  fwrite("Usage:\n", 1, 7, stderr);
  fprintf(stderr, "%s [-generate] [-h]\n", program);
  fprintf(stderr,
          "Generator is enabled by -generate argument and produce a random instance of the HW%s\n",
          kLabel);
  fputs(
      "Generator is also invoked if the program binary contains \"gener\" string, e.g., using "
      "symbolic link such as generate\n",
      stderr);
  fprintf(stderr,
          "Otherwise a reference solution expects the input and produces the output as it is "
          "required in the assigment of the %s\n",
          kLabel);
  fputs("-h prints this help message\n", stderr);
  fprintf(stderr,
          "\nIn a case of any troubles report them to the teachers together with the '%s'\n", kId);
}

// Seeds rand() with the nanoseconds of the real-time clock (0 if the clock
// cannot be read).
void set_seed_time() {
  struct timespec ts = {0, 0};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) ts.tv_nsec = 0;
  srand(static_cast<unsigned>(ts.tv_nsec));
}

// A run that wrote its result or instance ends with `status` only if the
// bytes reached standard output.
int finish(int status) {
  if (out_finish(out_stdout())) return status;
  fputs("ERROR: write fail: standard output\n", stderr);
  return kStatusWriteFailed;
}

}  // namespace

GENREF_LEAKS_CHECKED_ON_REQUEST

int main(int argc, char** argv) {
  const char* program = argc > 0 && argv[0] ? argv[0] : "";
  bool generate = strstr(program, "gener") != nullptr;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-generate") == 0) generate = true;
    if (strcmp(argv[i], "-h") == 0) help = true;
  }
  if (help) {
    print_help(program);
    return 0;
  }
  if (generate) {
    set_seed_time();
    fprintf(stderr, "Generate a random instance for HW%s\n", kLabel);
    draw_source_t draws = rand_draws();
    generate_bonus(out_stdout(), draws);
    return finish(0);
  }
  return finish(solve(in_stdin(), out_stdout()));
}
