# The build's settings in one place: the switches that a configure line
# may set, the compiler options for every target (warnings, sanitizers,
# fuzzing), whole-program optimisation, the judge's light optimisation, and
# the instruction-set options of each source built for a processor feature
# level beyond the architecture's baseline.

option(GENREF_TESTS "Build the tests (needs GoogleTest)" OFF)
option(GENREF_BENCH "Build the micro-benchmarks (needs Google Benchmark)" OFF)
option(GENREF_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(GENREF_JUDGE "Build the judge, tamrilo8-hw12k-judge" ON)
option(GENREF_WERROR "Treat warnings as errors" OFF)
set(GENREF_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")

add_compile_options(-Wall -Wextra)
if(GENREF_WERROR)
  add_compile_options(-Werror)
endif()
if(GENREF_SANITIZE)
  # Sanitizer builds check every assertion, whatever the build type.
  add_compile_options(-fsanitize=${GENREF_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer
                      -UNDEBUG)
  add_link_options(-fsanitize=${GENREF_SANITIZE})
endif()
if(GENREF_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Whole-program optimisation in release builds, for every target alike (so
# that the tests and benchmarks can link the library's objects).
include(CheckIPOSupported)
check_ipo_supported(RESULT GENREF_IPO OUTPUT _ipo_msg)
if(GENREF_IPO AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT GENREF_SANITIZE AND NOT GENREF_FUZZ)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
endif()

# For targets whose time goes to the programs they run (the judge): light
# optimisation builds about 40 % faster than -O3 and costs them nothing. A
# Debug build keeps its own -O0.
set(GENREF_LIGHT_OPTIMISATION $<$<NOT:$<CONFIG:Debug>>:-O1>)

# The processor architecture, for the sources and the code that depend on it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(GENREF_ARCH x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(GENREF_ARCH arm64)
else()
  set(GENREF_ARCH "")
endif()

# The program's variant sources for this architecture (src/variant.h), each
# with the instruction-set options it is built with: a new variant is one
# line here. The baseline copies (SSE2, NEON) need no options.
set(GENREF_VARIANT_SOURCES "")
macro(genref_variant file)
  list(APPEND GENREF_VARIANT_SOURCES ${file})
  set(GENREF_ISA_${file} ${ARGN})
endmacro()
if(GENREF_ARCH STREQUAL "x86")
  genref_variant(src/kernel_avx2.cpp -mavx2 -mfma)
  genref_variant(src/kernel_avx512.cpp -mavx512f -mavx2 -mfma)
  genref_variant(src/kernel_avx512_vnni.cpp -mavx512f -mavx512vnni -mavx2 -mfma)
  genref_variant(src/kernel_avx_vnni.cpp -mavxvnni -mavx2 -mfma)
  genref_variant(src/kernel_amx.cpp -mamx-tile -mamx-int8 -mavx512f -mavx2 -mfma)
  genref_variant(src/input_bulk_sse2.cpp)
  genref_variant(src/input_bulk_avx2.cpp -mavx2 -mbmi)
  genref_variant(src/input_bulk_avx512.cpp
                 -mavx512f -mavx512bw -mavx512vl -mavx512vbmi -mavx512vbmi2 -mavx2 -mbmi -mbmi2)
  genref_variant(src/output_bulk_avx512.cpp
                 -mavx512f -mavx512bw -mavx512cd -mavx512vl -mavx512dq -mavx512vbmi -mavx512vbmi2
                 -mavx2 -mbmi -mbmi2)
  genref_variant(src/name_run_avx512.cpp -mavx512f -mavx512bw -mavx2 -mbmi -mpopcnt)
elseif(GENREF_ARCH STREQUAL "arm64")
  if(APPLE)
    # Apple's clang and Zig's driver (scripts/build-macos.sh) both read
    # this form; Zig takes no -march.
    genref_variant(src/kernel_neon_dot.cpp -mcpu=generic+dotprod)
  else()
    genref_variant(src/kernel_neon_dot.cpp -march=armv8.2-a+dotprod)
  endif()
  genref_variant(src/input_bulk_neon.cpp)
endif()

# The benchmarks' peak-rate loops, one file with every x86-64 instruction
# set they measure.
set(GENREF_ISA_bench/peak_x86.cpp -mavx512f -mavx512vnni -mavxvnni -mavx2 -mamx-tile -mamx-int8)

# Adds sources (paths from the project's root) to `target`, each with its
# instruction-set options above. Call it from the directory that made the
# target, whose scope the options take.
function(genref_isa_sources target)
  foreach(file IN LISTS ARGN)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/${file})
    if(GENREF_ISA_${file})
      set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} PROPERTIES COMPILE_OPTIONS
                                  "${GENREF_ISA_${file}}")
    endif()
  endforeach()
endfunction()
