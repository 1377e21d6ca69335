cmake_minimum_required(VERSION 3.25)
# Runs the program on one case and compares its stdout, stderr and exit status byte for byte.
#   -DPROGRAM=exe -DCASES=dir -DNAME=case -DWORK=dir
#   [-DEMULATOR=wine -DWINDOWS=ON] [-DSTDIN=closed|directory|zero|digits]
#   [-DSTDOUT=full|closed|merged]
# On Windows the expected text has CRLF line ends, taken from NAME.win.EXT where that exists and
# otherwise derived from NAME.EXT.

function(hex_of path out)
  file(READ "${path}" hex HEX)
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

function(expected ext out)
  set(hex "")
  if(WINDOWS AND EXISTS "${CASES}/${NAME}.win.${ext}")
    hex_of("${CASES}/${NAME}.win.${ext}" hex)
  elseif(EXISTS "${CASES}/${NAME}.${ext}")
    hex_of("${CASES}/${NAME}.${ext}" hex)
    if(WINDOWS)
      # Work on whole bytes: a bare "0a" search could match across two of them.
      string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
      string(REPLACE "0a " "0d 0a " hex "${hex}")
      string(REPLACE " " "" hex "${hex}")
    endif()
  endif()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

set(failures "")
function(check what want got)
  if(NOT want STREQUAL got)
    string(LENGTH "${want}" want_length)
    string(LENGTH "${got}" got_length)
    math(EXPR want_length "${want_length} / 2")
    math(EXPR got_length "${got_length} / 2")
    string(APPEND failures "${what} differs\n"
      "  expected (${want_length} bytes): ${want}\n"
      "  actual   (${got_length} bytes): ${got}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

file(MAKE_DIRECTORY "${WORK}")
set(out_file "${WORK}/${NAME}.stdout")
set(err_file "${WORK}/${NAME}.stderr")
set(input "${CASES}/${NAME}.in")

set(command ${EMULATOR} "${PROGRAM}")
set(redirect "")
set(feed "")
if(STDIN STREQUAL "closed")
  string(APPEND redirect " <&-")
elseif(STDIN STREQUAL "directory")
  string(APPEND redirect " </")
elseif(STDIN STREQUAL "zero")
  string(APPEND redirect " </dev/zero")
elseif(STDIN STREQUAL "digits")
  # Digits without end; the program must stop reading them by itself.
  set(feed "yes 7 | tr -d '\\n' | ")
endif()
if(STDIN)
  set(input /dev/null)
endif()
if(STDOUT STREQUAL "closed")
  string(APPEND redirect " >&-")
elseif(STDOUT STREQUAL "full")
  if(NOT EXISTS /dev/full)
    # The driver's SKIP_REGULAR_EXPRESSION counts this as a skip.
    message(STATUS "skipped: this system has no /dev/full")
    return()
  endif()
  string(APPEND redirect " >/dev/full")
elseif(STDOUT STREQUAL "merged")
  # As `> file 2>&1`: both streams in one file, in the order written.
  string(APPEND redirect " 2>&1")
endif()
if(feed OR redirect)
  set(command sh -c "${feed}exec \"$@\"${redirect}" sh ${command})
endif()

# Only a hang takes this long.
execute_process(COMMAND ${command}
  INPUT_FILE "${input}" OUTPUT_FILE "${out_file}" ERROR_FILE "${err_file}"
  RESULT_VARIABLE status TIMEOUT 120)

expected(out want_out)
expected(err want_err)
set(want_status 0)
if(EXISTS "${CASES}/${NAME}.status")
  file(STRINGS "${CASES}/${NAME}.status" want_status LIMIT_COUNT 1)
endif()

hex_of("${out_file}" got_out)
hex_of("${err_file}" got_err)

# Also on Windows: the hold's text goes to the console, never into the file.
check("stdout" "${want_out}" "${got_out}")
check("stderr" "${want_err}" "${got_err}")
if(NOT status STREQUAL want_status)
  string(APPEND failures "exit status: expected ${want_status}, actual ${status}\n")
endif()

if(failures)
  message(FATAL_ERROR "case ${NAME}:\n${failures}")
endif()
