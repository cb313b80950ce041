# The manual page: its source is plain ASCII, groff formats it for terminals
# without a single warning, and the formatted page quotes every fixed text of
# the program word for word: each string constant of the driver and of the
# report (the console messages, the usage lines and the verdict words), taken
# apart at its newlines, tabs and %s.
#
#   cmake -DGROFF=<groff> -DMANUAL=<doc/lossless.1>
#         "-DSOURCES=<src/main.cpp>;<src/report.cpp>" -P manual_test.cmake

set(failures "")
function(fail what)
  set(failures "${failures}\n${what}" PARENT_SCOPE)
endfunction()

file(READ "${MANUAL}" source)
if(source MATCHES "[^\t\n -~]")
  fail("a byte outside printable ASCII; write glyphs as roff escapes")
endif()

# The devices man(1) uses on UTF-8 and on plain terminals.
foreach(device utf8 ascii)
  execute_process(
    COMMAND "${GROFF}" -ww -z -man -T${device} "${MANUAL}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "0" OR NOT "${out}${err}" STREQUAL "")
    fail("groff -T${device}: status ${status}\n${out}${err}")
  endif()
endforeach()

# Latin-1 turns \('e into the byte 0xE9 that the report holds; one long line
# per paragraph keeps every text whole.
execute_process(
  COMMAND "${GROFF}" -man -Tlatin1 -P-cbou -rLL=250n "${MANUAL}"
  OUTPUT_VARIABLE page)
string(REGEX REPLACE "[ \t\n]+" " " page "${page}")

set(code "")
foreach(source IN LISTS SOURCES)
  file(READ "${source}" text)
  string(APPEND code "${text}")
endforeach()
string(REGEX MATCHALL "constexpr [^=]* k[A-Za-z]+ =[ \n]*\"([^\"\\\\]|\\\\.)*\""
  constants "${code}")
set(texts 0)
foreach(constant IN LISTS constants)
  string(REGEX REPLACE "^[^\"]*\"(.*)\"$" "\\1" text "${constant}")
  while(text MATCHES "\\\\x([0-9A-Fa-f][0-9A-Fa-f])")
    set(escape "\\x${CMAKE_MATCH_1}")
    math(EXPR value "0x${CMAKE_MATCH_1}")
    string(ASCII ${value} byte)
    string(REPLACE "${escape}" "${byte}" text "${text}")
  endwhile()
  string(REPLACE "\\\"" "\"" text "${text}")
  string(REGEX REPLACE "\\\\n|\\\\t|%s" "\n" text "${text}")
  string(REGEX MATCHALL "[^\n]+" pieces "${text}")
  foreach(piece IN LISTS pieces)
    string(REGEX REPLACE "[ \t]+" " " piece "${piece}")
    string(STRIP "${piece}" piece)
    if(NOT piece STREQUAL "")
      math(EXPR texts "${texts} + 1")
      string(FIND "${page}" "${piece}" at)
      if(at EQUAL -1)
        fail("the page does not quote \"${piece}\" (${constant})")
      endif()
    endif()
  endforeach()
endforeach()
if(texts EQUAL 0)
  fail("found no string constant in ${SOURCES}")
endif()

if(failures)
  message(FATAL_ERROR "manual page ${MANUAL}:${failures}")
endif()
message(STATUS "${MANUAL}: clean, and quotes all ${texts} texts of ${SOURCES}")
