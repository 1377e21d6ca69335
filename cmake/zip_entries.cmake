# Run by cpack after it has built the Windows zip, before SHA256SUMS: the entries' owners and times
# as whoever builds it and wherever, by the host program zip_entries (see zip_entries.cpp).
if(NOT DEFINED CPACK_PACKAGE_FILES)
  return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${CPACK_SCORE_REPORT_ZIP_ENTRIES}" "${package}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zip_entries failed on ${package}: ${status}")
  endif()
endforeach()
