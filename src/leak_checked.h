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
