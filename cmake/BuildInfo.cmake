# Writes the build information header (cmake -P, at build time): the build number is
# KORVENA_BUILD_NUMBER when given, else the count of commits, else 0. configure_file leaves an
# unchanged header untouched, so nothing recompiles while the number stays.
set(KORVENA_BUILD "${KORVENA_BUILD_NUMBER}")
if(KORVENA_BUILD STREQUAL "")
  execute_process(COMMAND git rev-list --count HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE KORVENA_BUILD OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE _git_rc)
  if(NOT _git_rc EQUAL 0 OR KORVENA_BUILD STREQUAL "")
    set(KORVENA_BUILD 0)
  endif()
endif()
configure_file(${INPUT} ${OUTPUT} @ONLY)
