# The reach build (scripts/reach.sh): the game's routines compiled with gcov
# counters, in a build folder of its own. Only the game area is instrumented,
# so the runtime's objects are the normal build's and come from the compiler
# cache. The normal build sets none of this.
#
#   -DTARNWICK_COVERAGE=ON
#
# The program ends through _exit, which skips the handler that writes the
# counts: the exit path (runtime/platform/process.cpp) writes them first in
# this build only.
option(TARNWICK_COVERAGE "Count the game's routines as they run (scripts/reach.sh)" OFF)

if(TARNWICK_COVERAGE)
  add_link_options(--coverage)
endif()

function(tarnwick_coverage_areas)
  if(NOT TARNWICK_COVERAGE)
    return()
  endif()
  target_compile_options(tarnwick_game PRIVATE --coverage)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/runtime/platform/process.cpp
    TARGET_DIRECTORY tarnwick_platform PROPERTIES COMPILE_DEFINITIONS TARNWICK_COVERAGE)
endfunction()
