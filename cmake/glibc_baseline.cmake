# Release binaries that run on Linux systems with a C library as old as
# glibc 2.28 (Debian 10, RHEL 8), whatever the C library of the build
# machine. tests/glibc_versions.sh checks the result.
#
# - The program stays linked to the shared C library (its rand() is the
#   platform's, and the tests preload scripted functions into it). Its only
#   newer symbol is the start-up call of the C library's start file, sent to
#   the first version of that function by src/glibc_start.cpp.
# - The judge and its runner are linked statically: they use threads, file
#   status calls and the C++ runtime's unwinder, whose symbols moved to
#   newer versions one by one. The runner, started in the sandbox, then
#   needs no dynamic loader either.
#
# Not for sanitizer builds (whose runtimes are shared libraries) nor for
# other C libraries.

include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <features.h>
#ifndef __GLIBC__
#error not glibc
#endif
int main() { return 0; }" GENREF_GLIBC)

set(GENREF_GLIBC_BASELINE OFF)
if(GENREF_GLIBC AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT GENREF_SANITIZE AND NOT GENREF_FUZZ)
  set(GENREF_GLIBC_BASELINE ON)
endif()

# The program: the start-up call to the C library's first version.
function(genref_glibc_baseline_program target)
  if(GENREF_GLIBC_BASELINE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/glibc_start.cpp)
    # The wrapper must stay a plain object for the link to find it.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/glibc_start.cpp PROPERTIES
                                COMPILE_OPTIONS "-fno-lto")
    target_link_options(${target} PRIVATE -Wl,--wrap=__libc_start_main)
  endif()
endfunction()

# The judge and its runner: static.
function(genref_glibc_baseline_static target)
  if(GENREF_GLIBC_BASELINE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
