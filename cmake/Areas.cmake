# Every area of the runtime and the game is an object library. Object files are
# linked whole, so every static registrar runs. Test binaries replace routines
# by defining their sub_ names again, over the weak names of a Linux build
# (runtime/cpu/guest_function.h); the program itself never replaces one
# definition with another.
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
#
# The address-sanitizer build makes one shared library of them instead:
# instrumented, the runtime is some 100 MB, and a copy in each of the few
# hundred test programs filled the disk. The areas are then compiled position-independent
# (CMakeLists.txt), and a program's own definitions still take precedence
# over the library's, as they do over the archive's. A program that reads
# its own symbols (the crash report names host routines from them) keeps a
# whole copy there too: OWN_COPY, or TARNWICK_OWN_RUNTIME set in its folder.
function(tarnwick_link_runtime target)
  cmake_parse_arguments(L "OWN_COPY" "" "" ${ARGN})
  get_property(areas GLOBAL PROPERTY TARNWICK_AREAS)
  if(NOT TARGET tarnwick_runtime)
    if(TARNWICK_SHARED_RUNTIME)
      add_library(tarnwick_runtime SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    else()
      add_library(tarnwick_runtime STATIC ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    target_link_libraries(tarnwick_runtime PUBLIC ${areas})
  endif()
  set(runtime tarnwick_runtime)
  if(TARNWICK_SHARED_RUNTIME AND (L_OWN_COPY OR TARNWICK_OWN_RUNTIME))
    if(NOT TARGET tarnwick_runtime_archive)
      add_library(tarnwick_runtime_archive STATIC ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
      target_link_libraries(tarnwick_runtime_archive PUBLIC ${areas})
    endif()
    set(runtime tarnwick_runtime_archive)
  endif()
  # Whole, and ahead of the program's own objects and libraries, so that a
  # library carrying area objects of its own (a test fixture that links an
  # area) is never asked for them as well.
  if(runtime STREQUAL "tarnwick_runtime" AND TARNWICK_SHARED_RUNTIME)
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed"
      "$<TARGET_FILE:tarnwick_runtime>")
  else()
    target_link_options(${target} PRIVATE "LINKER:--whole-archive"
      "$<TARGET_FILE:${runtime}>" "LINKER:--no-whole-archive")
  endif()
  # The areas' include folders and libraries, and a relink when it changes.
  target_link_libraries(${target} PRIVATE ${runtime})
endfunction()
