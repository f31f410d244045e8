// Start-up that runs on older C libraries too. The start file of a C
// library from 2.34 on calls __libc_start_main in its version of 2.34,
// which no older C library has. The link sends that call here
// (-Wl,--wrap=__libc_start_main, cmake/glibc_baseline.cmake), and from here
// it goes to the architecture's first version of the function, which every
// C library has.
//
// The old version runs the program's constructors only through the `init`
// argument (before 2.34 a function of the start file); the new start file
// passes none, so run_constructors stands in for it: _init, then the
// constructor array, as the old start file did. The dynamic loader runs
// the pre-initialisation array and, at exit, the destructors.
#include <features.h>

#include <cstddef>

namespace {

using main_t = int (*)(int, char**, char**);
using init_t = void (*)(int, char**, char**);
using fini_t = void (*)();

}  // namespace

extern "C" {

int __real___libc_start_main(main_t main, int argc, char** argv, init_t init, fini_t fini,
                             fini_t rtld_fini, void* stack_end);

#if __GLIBC__ == 2 && __GLIBC_MINOR__ >= 34 && (defined(__x86_64__) || defined(__aarch64__))
int genref_first_libc_start_main(main_t main, int argc, char** argv, init_t init, fini_t fini,
                                 fini_t rtld_fini, void* stack_end);
#if defined(__x86_64__)
__asm__(".symver genref_first_libc_start_main, __libc_start_main@GLIBC_2.2.5");
#else
__asm__(".symver genref_first_libc_start_main, __libc_start_main@GLIBC_2.17");
#endif

void _init() __attribute__((visibility("hidden")));
extern init_t __init_array_start[] __attribute__((visibility("hidden")));
extern init_t __init_array_end[] __attribute__((visibility("hidden")));

static void run_constructors(int argc, char** argv, char** envp) {
  _init();
  const size_t n = static_cast<size_t>(__init_array_end - __init_array_start);
  for (size_t i = 0; i < n; ++i) __init_array_start[i](argc, argv, envp);
}

int __wrap___libc_start_main(main_t main, int argc, char** argv, init_t init, fini_t fini,
                             fini_t rtld_fini, void* stack_end) {
  return genref_first_libc_start_main(main, argc, argv, init ? init : run_constructors, fini,
                                      rtld_fini, stack_end);
}
#else
int __wrap___libc_start_main(main_t main, int argc, char** argv, init_t init, fini_t fini,
                             fini_t rtld_fini, void* stack_end) {
  return __real___libc_start_main(main, argc, argv, init, fini, rtld_fini, stack_end);
}
#endif
}
