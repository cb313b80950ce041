# Installs the build into a fresh prefix, as `cmake --install` does for a user,
# and runs the installed program the way a user types it: `lossless` found on
# PATH, in a folder of its own, on an example. The report must equal the
# expected one byte for byte, the status must be 0 and the console silent; the
# manual page must be installed compressed, as the build made it, where `man`
# finds it from the prefix's bin folder on PATH; the licence, NEWS and the bash
# completion must be installed.
#
# The example then goes through standard input and output (`lossless - -`),
# and `lossless --version` must name the project's version.
#
#   cmake -DBUILD=<build folder> -DPREFIX=<scratch folder> -DINPUT=<example>
#         -DEXPECTED=<its report> -DMANUAL=<build/lossless.1> -DGZIP=<gzip>
#         -DVERSION=<project version> -P install_test.cmake
#
# The scratch folder is emptied first, and removed again when all went well.

set(failures "")
function(fail what)
  set(failures "${failures}\n${what}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

if(NOT EXISTS "${PREFIX}/bin/lossless")
  fail("bin/lossless is not installed")
endif()
set(page "${PREFIX}/share/man/man1/lossless.1.gz")
execute_process(COMMAND "${GZIP}" -dc "${page}"
  RESULT_VARIABLE status OUTPUT_VARIABLE installed ERROR_QUIET)
file(READ "${MANUAL}" built)
if(NOT status STREQUAL "0" OR NOT installed STREQUAL built)
  fail("share/man/man1/lossless.1.gz is missing or differs from ${MANUAL}")
endif()
file(READ "${CMAKE_CURRENT_LIST_DIR}/../packaging/lossless.bash-completion"
  completion)
set(installed_completion "(none)")
set(completion_path "${PREFIX}/share/bash-completion/completions/lossless")
if(EXISTS "${completion_path}")
  file(READ "${completion_path}" installed_completion)
endif()
if(NOT installed_completion STREQUAL completion)
  fail("share/bash-completion/completions/lossless is missing or differs \
from packaging/lossless.bash-completion")
endif()
foreach(doc copyright changelog.Debian.gz changelog.gz)
  if(NOT EXISTS "${PREFIX}/share/doc/lossless/${doc}")
    fail("share/doc/lossless/${doc} is not installed")
  endif()
endforeach()

set(work "${PREFIX}/work")
get_filename_component(name "${INPUT}" NAME)
file(MAKE_DIRECTORY "${work}")
file(COPY "${INPUT}" DESTINATION "${work}")
set(ENV{PATH} "${PREFIX}/bin:$ENV{PATH}")
execute_process(
  COMMAND lossless "${name}" report.txt
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  fail("lossless ${name} report.txt: status ${status} (want 0), standard \
output \"${out}\" and standard error \"${err}\" (want nothing)")
endif()

# man(1) looks for pages next to each bin folder on PATH, unless MANPATH
# says where to look.
find_program(MAN man)
if(MAN)
  unset(ENV{MANPATH})
  execute_process(COMMAND "${MAN}" -w lossless
    RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REAL_PATH "${page}" want_page)
  if(EXISTS "${found}")
    file(REAL_PATH "${found}" found)
  endif()
  if(NOT status STREQUAL "0" OR NOT found STREQUAL want_page)
    fail("man -w lossless, with ${PREFIX}/bin on PATH: status ${status}, \
\"${found}${err}\" (want ${want_page})")
  endif()
else()
  message(STATUS "man not found: not checked that it finds the installed page \
(Debian: apt-get install man-db)")
endif()

file(READ "${EXPECTED}" want HEX)
set(got "(no report)")
if(EXISTS "${work}/report.txt")
  file(READ "${work}/report.txt" got HEX)
endif()
if(NOT got STREQUAL want)
  fail("report.txt differs from ${EXPECTED}\n  want ${want}\n  got  ${got}")
endif()

# The same example through standard input and output, and the version.
execute_process(
  COMMAND lossless - -
  WORKING_DIRECTORY "${work}" INPUT_FILE "${work}/${name}"
  RESULT_VARIABLE status OUTPUT_FILE "${work}/piped.txt" ERROR_VARIABLE err)
file(READ "${work}/piped.txt" piped HEX)
if(NOT status STREQUAL "0" OR NOT err STREQUAL "" OR NOT piped STREQUAL want)
  fail("lossless - - < ${name}: status ${status}, standard error \"${err}\", \
standard output ${piped} (want 0, nothing, ${want})")
endif()
execute_process(
  COMMAND lossless --version
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR NOT out STREQUAL "lossless ${VERSION}\n")
  fail("lossless --version: status ${status}, \"${out}${err}\" \
(want 0, \"lossless ${VERSION}\")")
endif()

if(failures)
  message(FATAL_ERROR "install test, in ${PREFIX}:${failures}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
