cmake_minimum_required(VERSION 3.25)
# Checks that EXE is a 32-bit Windows console program that needs no DLL beyond Windows' own,
# with address randomisation and no-execute data, and a version resource for VERSION.
find_program(FILE_PROGRAM file REQUIRED)
execute_process(COMMAND "${FILE_PROGRAM}" -b "${EXE}" OUTPUT_VARIABLE kind)
if(NOT kind MATCHES "^PE32 executable \\(console\\) Intel 80386")
  message(FATAL_ERROR "not a 32-bit console program: ${kind}")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed: ${status}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no import table found")
endif()
set(windows_dlls kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll)
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST windows_dlls)
    message(FATAL_ERROR "imports ${dll}, which Windows does not ship")
  endif()
  message(STATUS "imports ${dll}")
endforeach()

foreach(flag DYNAMIC_BASE NX_COMPAT)
  if(NOT headers MATCHES "DllCharacteristics[^\n]*\n([ \t]+[A-Z_]+\n)*[ \t]+${flag}\n")
    message(FATAL_ERROR "${flag} is not set")
  endif()
  message(STATUS "sets ${flag}")
endforeach()

# The version resource, as windres reads it back from the program.
execute_process(COMMAND "${WINDRES}" -i "${EXE}" -O rc OUTPUT_VARIABLE resources
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WINDRES} could not read the resources: ${status}")
endif()
# Four numbers, the missing ones 0.
string(REPLACE "." ";" numeric "${VERSION}")
list(LENGTH numeric parts)
while(parts LESS 4)
  list(APPEND numeric 0)
  math(EXPR parts "${parts} + 1")
endwhile()
list(JOIN numeric ", " numeric)
set(wanted
  "FILEVERSION ${numeric}"
  "PRODUCTVERSION ${numeric}"
  "VALUE \"FileVersion\", \"${VERSION}\""
  "VALUE \"ProductVersion\", \"${VERSION}\""
  "VALUE \"OriginalFilename\", \"score_report.exe\""
  "VALUE \"ProductName\", \"score_report\""
  "VALUE \"LegalCopyright\", \"Copyright (c) the score_report authors. MIT licence.\""
  "VALUE \"FileDescription\", L\""
  "BLOCK \"080404b0\""
  "VALUE \"Translation\", 0x804, 1200")
foreach(line IN LISTS wanted)
  string(FIND "${resources}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the version resource lacks: ${line}\n${resources}")
  endif()
endforeach()
message(STATUS "version resource:\n${resources}")
