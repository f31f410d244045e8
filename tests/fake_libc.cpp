// Preloaded into the program by the tests: replaces the C library's rand,
// srand and clock_gettime so that a generator run is fully scripted.
//   FAKE_RAND    the value every rand() returns (default 0)
//   FAKE_NSEC    the nanoseconds clock_gettime reports (default 123456789);
//                "fail" makes clock_gettime fail after scribbling on its result
//   FAKE_LOG     a file that receives "srand S" and "rand N" (calls) at exit
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {
long g_rand_calls = 0;
long g_seed = -1;

struct reporter {
  ~reporter() {
    const char* path = getenv("FAKE_LOG");
    if (!path) return;
    if (FILE* f = fopen(path, "w")) {
      fprintf(f, "srand %ld\nrand %ld\n", g_seed, g_rand_calls);
      fclose(f);
    }
  }
} g_reporter;
}  // namespace

extern "C" {
int rand(void) {
  ++g_rand_calls;
  const char* v = getenv("FAKE_RAND");
  return v ? atoi(v) : 0;
}
void srand(unsigned seed) { g_seed = seed; }
int clock_gettime(clockid_t, struct timespec* ts) {
  const char* v = getenv("FAKE_NSEC");
  if (v && std::string(v) == "fail") {
    ts->tv_sec = 77;
    ts->tv_nsec = 777;
    return -1;
  }
  ts->tv_sec = 1700000000;
  ts->tv_nsec = v ? atol(v) : 123456789;
  return 0;
}
}
