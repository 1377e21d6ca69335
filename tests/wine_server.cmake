cmake_minimum_required(VERSION 3.25)
# Starts (-DACTION=start) or stops (-DACTION=stop) one persistent wine server for the prefix in
# WINEPREFIX, so that the cases share it instead of each starting its own.
# On start, also records what the command interpreter's pause prints at the end of input.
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
  execute_process(COMMAND "${WINE}" cmd /c pause
    INPUT_FILE /dev/null OUTPUT_FILE "${PAUSE_TEXT}" ERROR_FILE /dev/null)
  file(SIZE "${PAUSE_TEXT}" size)
  if(size EQUAL 0)
    message(FATAL_ERROR "wine's pause printed nothing")
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND "${WINESERVER}" -k
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
else()
  message(FATAL_ERROR "ACTION must be start or stop")
endif()
