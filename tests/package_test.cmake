# Builds the Debian package as `cpack -G DEB` does for a user, in a scratch
# folder, and checks it: it holds the program, the compressed manual page, the
# copyright file, the changelog and NEWS; its maintainer is the configured
# one; its program is hardened when the build is a hardened one (read off
# the ELF headers, as lintian and hardening-check do); and lintian, when
# installed, reports no error and no warning, pedantic tags included.
#
#   cmake -DBUILD=<build folder> -DSCRATCH=<scratch folder>
#         -DMAINTAINER=<maintainer> -DHARDENED=<0 or 1> [-DLINTIAN=<lintian>]
#         -P package_test.cmake
#
# The scratch folder is emptied first, and removed again when all went well.

set(failures "")
function(fail what)
  set(failures "${failures}\n${what}" PARENT_SCOPE)
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${ARGN}: status ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
get_filename_component(bin "${CMAKE_COMMAND}" DIRECTORY)
run("${bin}/cpack" -G DEB --config "${BUILD}/CPackConfig.cmake"
  -B "${SCRATCH}")
file(GLOB deb "${SCRATCH}/lossless_*.deb")
list(LENGTH deb debs)
if(NOT debs EQUAL 1)
  message(FATAL_ERROR "want one lossless_*.deb in ${SCRATCH}, found: ${deb}")
endif()

run(dpkg-deb --contents "${deb}")
foreach(path
    ./usr/bin/lossless
    ./usr/share/man/man1/lossless.1.gz
    ./usr/share/bash-completion/completions/lossless
    ./usr/share/doc/lossless/copyright
    ./usr/share/doc/lossless/changelog.Debian.gz
    ./usr/share/doc/lossless/changelog.gz)
  string(FIND "${out}" " ${path}\n" at)
  if(at EQUAL -1)
    fail("the package lacks ${path}:\n${out}")
  endif()
endforeach()

run(dpkg-deb --field "${deb}" Maintainer)
string(STRIP "${out}" maintainer)
if(NOT maintainer STREQUAL MAINTAINER)
  fail("Maintainer: \"${maintainer}\" (want \"${MAINTAINER}\")")
endif()

if(HARDENED)
  set(root "${SCRATCH}/root")
  run(dpkg-deb --extract "${deb}" "${root}")
  set(program "${root}/usr/bin/lossless")
  run(readelf --file-header --program-headers --dynamic --dyn-syms --wide
    "${program}")
  set(marks
    "Type: +DYN"                "a position-independent executable"
    "GNU_RELRO"                 "relocations made read-only (-z relro)"
    "\\(FLAGS(_1)?\\)[^\n]*NOW" "relocations bound at start-up (-z now)"
    "__stack_chk_fail"          "stack canaries (-fstack-protector-strong)"
    "__[a-z]+_chk"              "checked functions (-D_FORTIFY_SOURCE=2)")
  while(marks)
    list(POP_FRONT marks mark what)
    if(NOT out MATCHES "${mark}")
      fail("usr/bin/lossless is not hardened: no ${what}")
    endif()
  endwhile()
endif()

if(LINTIAN)
  # Lintian's own status also counts informational tags; the test wants
  # none of its errors (E:) and warnings (W:).
  execute_process(COMMAND "${LINTIAN}" --pedantic "${deb}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "lintian --pedantic ${deb}:\n${out}${err}")
  if(out MATCHES "(^|\n)[EW]: ")
    fail("lintian reports errors or warnings:\n${out}")
  endif()
else()
  message(STATUS "lintian not found: the package is not checked with it "
    "(Debian: apt-get install lintian)")
endif()

if(failures)
  message(FATAL_ERROR "package test, in ${SCRATCH}:${failures}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
