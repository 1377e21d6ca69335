# Makes a locale for the tests with localedef. Where it cannot (no character map, or no gzip to
# read glibc's gzipped ones), it says why in WHY and still succeeds: the build goes on, and the
# tests that need the locale are skipped with that reason.
#   cmake -DLOCALEDEF=... "-DARGS=-c;-i;zh_CN;-f;GB2312" -DOUT=folder -DWHY=file -P make_locale.cmake
file(REMOVE_RECURSE "${OUT}")
file(REMOVE "${WHY}")
execute_process(COMMAND "${LOCALEDEF}" ${ARGS} "${OUT}" RESULT_VARIABLE status
  OUTPUT_VARIABLE said ERROR_VARIABLE said)
# localedef -c also ends with status 1 for mere warnings: what it made decides.
if(NOT EXISTS "${OUT}/LC_CTYPE")
  string(STRIP "${said}" said)
  file(WRITE "${WHY}" "localedef could not make ${OUT} (status ${status}): ${said}\n")
  message(STATUS "skipping the tests that need ${OUT}: ${said}")
endif()
