# Cross build of the program for macOS with Zig's C++ compiler (which
# brings the macOS headers and libc++ and links Mach-O):
# scripts/build-macos.sh makes the compiler and archiver wrappers in
# GENREF_ZIG_TOOLS and names the processor in GENREF_MACOS_ARCH (x86_64 or
# arm64). The judge is built on Linux only.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${GENREF_MACOS_ARCH})
set(CMAKE_CXX_COMPILER ${GENREF_ZIG_TOOLS}/c++)
set(CMAKE_AR ${GENREF_ZIG_TOOLS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${GENREF_ZIG_TOOLS}/ranlib CACHE FILEPATH "")
# Zig picks the SDK itself; CMake must not add the host's.
set(CMAKE_OSX_SYSROOT "" CACHE STRING "")
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "")
# The checks of the compiler build test programs with the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GENREF_ZIG_TOOLS GENREF_MACOS_ARCH)
