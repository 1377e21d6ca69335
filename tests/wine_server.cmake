cmake_minimum_required(VERSION 3.25)
# Starts (-DACTION=start) or stops (-DACTION=stop) one persistent wine server for the prefix in
# WINEPREFIX, so that the cases share it instead of each starting its own.
find_program(WINESERVER wineserver REQUIRED)
if(ACTION STREQUAL "start")
  file(MAKE_DIRECTORY "$ENV{WINEPREFIX}" "$ENV{HOME}")
  # Every stream on /dev/null: the server and its services must not hold a test's pipes open.
  execute_process(COMMAND "${WINESERVER}" -p
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  execute_process(COMMAND "${WINE}" cmd /c exit
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wine could not run its command interpreter: ${status}")
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND "${WINESERVER}" -k
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
else()
  message(FATAL_ERROR "ACTION must be start or stop")
endif()
