# Run by cpack after it builds the .deb: the package built again by dpkg-deb from its own files
# and control files, with Installed-Size by dpkg's own rule (deb-substvars(5): each regular file
# and symlink in KiB rounded up, 1 KiB for anything else, the top folder included). CPack adds up
# the size that stat gives every staged path, folders too, which is the file system's own: 4 KiB
# each on ext4, less on tmpfs.
if(NOT DEFINED CPACK_PACKAGE_FILES)
  return()
endif()
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(TAR tar REQUIRED)
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
set(all_read PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(all_enter PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
  WORLD_EXECUTE)

# dpkg's Installed-Size of the files below `tree`, DEBIAN left out.
function(installed_kib tree out)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true "${tree}/*")
  list(FILTER paths EXCLUDE REGEX "^${tree}/DEBIAN(/|$)")
  set(kib 1)
  foreach(path IN LISTS paths)
    if(IS_SYMLINK "${path}")
      file(READ_SYMLINK "${path}" target)
      string(LENGTH "${target}" size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    elseif(IS_DIRECTORY "${path}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${path}" size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    endif()
  endforeach()
  set(${out} ${kib} PARENT_SCOPE)
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/rebuilt")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  file(CHMOD "${tree}" ${all_enter})
  # The modes as packaged, whatever the umask: tar -p.
  execute_process(COMMAND "${DPKG_DEB}" --fsys-tarfile "${deb}"
    COMMAND "${TAR}" -xpf - -C "${tree}" RESULTS_VARIABLE statuses)
  execute_process(COMMAND "${DPKG_DEB}" --control "${deb}" "${tree}/DEBIAN"
    RESULT_VARIABLE status)
  if(NOT statuses STREQUAL "0;0" OR NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${deb}")
  endif()
  installed_kib("${tree}" kib)
  file(READ "${tree}/DEBIAN/control" fields)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" fields
    "${fields}")
  file(WRITE "${tree}/DEBIAN/control" "${fields}")
  file(GLOB control_files "${tree}/DEBIAN/*")
  file(CHMOD ${control_files} ${all_read})
  file(CHMOD "${tree}/DEBIAN" ${all_enter})
  # Every path at the package's time, as CPack dated them.
  execute_process(COMMAND find "${tree}" -exec touch -h -d "@${epoch}" {} +
    RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${epoch}"
      "${DPKG_DEB}" --root-owner-group -Zgzip -z9 --build "${tree}" "${deb}"
      OUTPUT_QUIET RESULT_VARIABLE status)
  endif()
  file(REMOVE_RECURSE "${tree}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not build ${deb} again")
  endif()
endforeach()
