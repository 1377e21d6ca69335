# Run by cpack after it has built the packages, still in its own folder, before it copies them to
# CPACK_PACKAGE_DIRECTORY: SHA256SUMS there beside them, for `sha256sum -c`.
if(NOT DEFINED CPACK_PACKAGE_FILES)
  return()
endif()
set(sums "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 "${package}" sum)
  get_filename_component(name "${package}" NAME)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
