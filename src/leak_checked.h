// Whether the leak checker watches this build (AddressSanitizer or
// LeakSanitizer): GENREF_LEAK_CHECKED, with the checker's interface.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define GENREF_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GENREF_LEAK_CHECKED 1
#endif
#if defined(GENREF_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

// In a program's main file: a leak-checked build checks leaks only where
// its environment asks for it (LSAN_OPTIONS or ASAN_OPTIONS with
// detect_leaks=1, as the test command sets). The checker stops the world
// by tracing, which a judge's sealed run refuses: the run would end in the
// checker's own error.
#if defined(GENREF_LEAK_CHECKED)
#define GENREF_LEAKS_CHECKED_ON_REQUEST \
  extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#else
#define GENREF_LEAKS_CHECKED_ON_REQUEST
#endif
