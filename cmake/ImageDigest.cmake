# The digest of the one supported release's default.xbe, given to a build as
# the cache setting TARNWICK_IMAGE_SHA1 (the Linux build and the Windows tree
# alike): empty, when every release counts as another one, or 40 hexadecimal
# digits in either case.
#
#   tarnwick_image_digest(<target> <file>)
#     checks the setting and hands it, lower-cased, to <file> of <target>
#     alone, so that a new digest compiles that one file again.

set(TARNWICK_IMAGE_SHA1 "" CACHE STRING "SHA-1 of the supported release's default.xbe (40 hex digits)")

function(tarnwick_image_digest target file)
  if(NOT TARNWICK_IMAGE_SHA1 STREQUAL "" AND NOT TARNWICK_IMAGE_SHA1 MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "TARNWICK_IMAGE_SHA1 must be empty or 40 hexadecimal digits, not '${TARNWICK_IMAGE_SHA1}'")
  endif()
  string(LENGTH "${TARNWICK_IMAGE_SHA1}" length)
  if(NOT length EQUAL 0 AND NOT length EQUAL 40)
    message(FATAL_ERROR "TARNWICK_IMAGE_SHA1 must be empty or 40 hexadecimal digits, not ${length} characters")
  endif()
  string(TOLOWER "${TARNWICK_IMAGE_SHA1}" lower)
  set_source_files_properties(${file} TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_DEFINITIONS "TARNWICK_IMAGE_SHA1=\"${lower}\"")
endfunction()
