# Run by cpack before it builds the .deb, so that the umask decides no mode in it: the staged
# folders become 0755. CPack takes their modes from the umask, which tests/check_reproducible.sh
# varies between its two builds. The ar members' modes are dpkg-deb's, which builds the package
# again (deb_rebuild.cmake).
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
