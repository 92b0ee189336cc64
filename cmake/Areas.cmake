# Every area of the runtime and the game is an object library. Object files are
# linked whole, so a strong definition of a guest function in the runtime always
# replaces the weak translated default, and every static registrar runs.
#
#   tarnwick_area(NAME <name> [SOURCES ...] [GLOB <dir>] [EXCLUDE <regex>] [DEPS ...])
#     defines the object library tarnwick_<name>; GLOB adds every .cpp below
#     <dir> (so a new file needs no CMake edit).
#   tarnwick_link_runtime(<target>)
#     links every area into <target> (programs and test binaries).

set(TARNWICK_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

function(tarnwick_area)
  cmake_parse_arguments(A "" "NAME" "SOURCES;GLOB;DEPS;EXCLUDE" ${ARGN})
  set(srcs ${A_SOURCES})
  foreach(dir ${A_GLOB})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(x ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${x}")
  endforeach()
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(tarnwick_${A_NAME} OBJECT ${srcs})
  target_include_directories(tarnwick_${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(tarnwick_${A_NAME} PRIVATE ${TARNWICK_WARNINGS})
  if(A_DEPS)
    target_link_libraries(tarnwick_${A_NAME} PUBLIC ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TARNWICK_AREAS tarnwick_${A_NAME})
endfunction()

# Every area's objects go into one archive, made once, which each program
# links whole. Listing the objects in each of the few hundred programs' link
# rules instead made the generated build files some 20 MB, and generating
# them took most of a configure run.
function(tarnwick_link_runtime target)
  if(NOT TARGET tarnwick_runtime)
    get_property(areas GLOBAL PROPERTY TARNWICK_AREAS)
    add_library(tarnwick_runtime STATIC ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(tarnwick_runtime PUBLIC ${areas})
  endif()
  # Whole, and ahead of the program's own objects and libraries, so that a
  # library carrying area objects of its own (a test fixture that links an
  # area) is never asked for them as well.
  target_link_options(${target} PRIVATE "LINKER:--whole-archive"
    "$<TARGET_FILE:tarnwick_runtime>" "LINKER:--no-whole-archive")
  # The areas' include folders and libraries, and a relink when it changes.
  target_link_libraries(${target} PRIVATE tarnwick_runtime)
endfunction()
