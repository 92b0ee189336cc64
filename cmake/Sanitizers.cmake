# Extra configurations of the same sources, each in a build folder of its own.
# The normal build sets none of these.
#
#   -DTARNWICK_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer
#   -DTARNWICK_SANITIZE=thread    ThreadSanitizer
#   -DTARNWICK_FUZZ=ON            libFuzzer targets under fuzz/ (clang only),
#                                 everything built with address + undefined
#
# The sanitized builds use -O1: they compile faster and report with usable
# stacks, and the suite under a sanitizer is about correctness, not speed.
# Every report ends the process (no recovery), so any report fails a test.

set(TARNWICK_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE TARNWICK_SANITIZE PROPERTY STRINGS "" address thread)
option(TARNWICK_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

# glslang is packaged without RTTI, so the vptr check cannot link.
set(tarnwick_asan_ubsan -fsanitize=address,undefined -fno-sanitize=vptr)

if(TARNWICK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TARNWICK_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(TARNWICK_SANITIZE)
    message(FATAL_ERROR "TARNWICK_FUZZ already builds with address and undefined")
  endif()
  # Coverage instrumentation everywhere; only the fuzz programs link the
  # libFuzzer driver (fuzz/CMakeLists.txt).
  add_compile_options(-fsanitize=fuzzer-no-link ${tarnwick_asan_ubsan}
    -fno-sanitize-recover=all -fno-omit-frame-pointer -O1)
  add_link_options(${tarnwick_asan_ubsan})
elseif(TARNWICK_SANITIZE STREQUAL "address")
  add_compile_options(${tarnwick_asan_ubsan} -fno-sanitize-recover=all
    -fno-omit-frame-pointer -O1)
  add_link_options(${tarnwick_asan_ubsan})
elseif(TARNWICK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=thread)
elseif(TARNWICK_SANITIZE)
  message(FATAL_ERROR "TARNWICK_SANITIZE must be empty, address or thread")
endif()
