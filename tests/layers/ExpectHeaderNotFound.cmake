# Builds a layer probe that includes a header from a layer it must not see,
# and passes only when the build fails because the compiler cannot find that
# header. Any other failure (a typo in the probe, a missing include of its
# own, a broken flag, a layer that no longer builds) fails the test, and so
# does a probe that compiles.
#
#   cmake -DBUILD_DIR=<build folder> -DPROBE=<target> -DHEADER=<layer/Header.h>
#         -P ExpectHeaderNotFound.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${PROBE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(status EQUAL 0)
  message(FATAL_ERROR "${PROBE} compiled: its layer sees ${HEADER}, which it must not")
endif()

# GCC says "<header>: No such file or directory", clang "'<header>' file not
# found", both of the include line in the probe.
string(REGEX REPLACE "([][.+*?^$()|\\])" "\\\\\\1" header "${HEADER}")
if(NOT output MATCHES "(${header}: No such file or directory|'${header}' file not found)")
  message(FATAL_ERROR
    "${PROBE} failed to build, but not because ${HEADER} could not be found:\n${output}")
endif()
message(STATUS "${PROBE}: ${HEADER} not found, as it must not be")
