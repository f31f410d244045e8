// Linked with the program's start-up (src/glibc_start.cpp): constructors
// run once, before main, with the program's arguments; destructors run at
// exit; main's status is the process's.
#include <cstdio>

namespace {

int g_constructed = 0;
int g_argc_seen = -1;

struct probe_t {
  probe_t() { ++g_constructed; }
  ~probe_t() { puts("destroyed"); }
} g_probe;

__attribute__((constructor)) void with_arguments(int argc, char**, char**) { g_argc_seen = argc; }

}  // namespace

int main(int argc, char**) {
  printf("constructed %d, constructor saw %d arguments, main %d\n", g_constructed, g_argc_seen,
         argc);
  fflush(stdout);
  return 7;
}
