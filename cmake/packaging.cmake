# Install rules, the time stamp, the gzipped pages, the source tarball and cpack, for the Debian
# package and the Windows zip.

# One time for everything that the packages stamp: SOURCE_DATE_EPOCH, else the newest entry in the
# changelog, as Debian takes it from debian/changelog. So a clone, with or without git, and the
# unpacked source tarball give the same bytes.
find_package(Git QUIET)
set(in_git_checkout OFF)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_top
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  if(git_status EQUAL 0 AND git_top STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    set(in_git_checkout ON)
  endif()
endif()
# The seconds since 1970 of a changelog date, "Tue, 22 Dec 2026 10:00:00 +0000", and the day as
# YYYY-MM-DD, in CMake itself: no date command's dialect matters.
function(changelog_epoch date out day_out)
  set(${out} "" PARENT_SCOPE)
  set(${day_out} "" PARENT_SCOPE)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT date MATCHES
      "^[A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
    return()
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  set(year ${CMAKE_MATCH_3})
  math(EXPR clock "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  math(EXPR offset "${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60")
  set(sign ${CMAKE_MATCH_7})
  if(month LESS 0)
    return()
  endif()
  math(EXPR month_number "${month} + 1")
  math(EXPR day_number "${day}")
  foreach(part month_number day_number)
    string(LENGTH "${${part}}" digits)
    if(digits EQUAL 1)
      set(${part} 0${${part}})
    endif()
  endforeach()
  set(${day_out} ${year}-${month_number}-${day_number} PARENT_SCOPE)
  # Days from 1970-01-01 to the date, counting years from March so that leap days come last.
  math(EXPR month "${month} + 1")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${clock} ${sign} -${offset}")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog trailers REGEX "^ -- ")
list(GET trailers 0 newest)
string(REGEX REPLACE "^ -- .*>  " "" newest_date "${newest}")
# The manual page is dated by the changelog's newest entry, as the version is.
changelog_epoch("${newest_date}" build_epoch manual_date)
if(NOT manual_date)
  message(FATAL_ERROR "the changelog's newest entry has no date: ${newest}")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(build_epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(NOT build_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no time for the packages: set SOURCE_DATE_EPOCH")
endif()
# Read by cpack when it packages. Zip entry times are local times: UTC, wherever it runs.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "@build_epoch@")
endif()
set(ENV{TZ} UTC)
]] @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
# The umask decides nothing in what is installed or packaged.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(GZIP_PROGRAM gzip)

# The source tarball: the files of the last commit, under one top folder. Where it cannot be made,
# the target says why when it is asked for, and a plain build hears nothing of it.
set(source_package_missing "")
if(NOT GIT_FOUND)
  set(source_package_missing "git is not installed (apt-get install git)")
elseif(NOT in_git_checkout)
  set(source_package_missing "this source tree is not a git checkout")
elseif(NOT GZIP_PROGRAM)
  set(source_package_missing "gzip is not installed (apt-get install gzip)")
endif()
set(source_name score_report-${PROJECT_VERSION})
if(source_package_missing)
  add_custom_target(source_package
    COMMAND ${CMAKE_COMMAND} -E echo "cannot make the source tarball: ${source_package_missing}"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
else()
  add_custom_target(source_package
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} -c tar.umask=0022 archive
      --format=tar --prefix=${source_name}/ -o ${PROJECT_BINARY_DIR}/${source_name}.tar HEAD
    COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/${source_name}.tar
    COMMENT "Source tarball of the last commit: ${source_name}.tar.gz"
    VERBATIM)
endif()

# Install and package: a Windows zip holds the program with its text files beside it; elsewhere
# the usual tree, with the manual page and the changelog gzipped as Debian wants them.
if(WIN32)
  install(TARGETS score_report RUNTIME DESTINATION .)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  # The version comes from project(VERSION) alone.
  configure_file(${PROJECT_SOURCE_DIR}/doc/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/README.txt
    DESTINATION .)
else()
  include(GNUInstallDirs)
  # The package's name, under whatever DATAROOTDIR says, unless the folder is set outright.
  if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
    set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/score-report)
  endif()
  # Building needs no gzip; installing and packaging the gzipped pages do. Checked before
  # anything is installed, so that no install is left half done.
  if(NOT GZIP_PROGRAM)
    install(CODE "message(FATAL_ERROR \"gzip is needed for the manual page (apt-get install gzip)\")")
  endif()
  # Each install root keeps lists of what its installs made, for the uninstall: the scripts that
  # write them run before, between and after the install rules.
  set(install_dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_MANDIR}
    ${CMAKE_INSTALL_DOCDIR} ${CMAKE_INSTALL_DATAROOTDIR}/doc ${CMAKE_INSTALL_DATAROOTDIR})
  foreach(step list begin record end)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/install_${step}.cmake.in install_${step}.cmake
      @ONLY)
  endforeach()
  set(record_installed ${PROJECT_BINARY_DIR}/install_record.cmake)
  install(SCRIPT ${PROJECT_BINARY_DIR}/install_begin.cmake)
  install(TARGETS score_report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(SCRIPT ${record_installed})
  # The manual page's version comes from project(VERSION) alone.
  configure_file(${PROJECT_SOURCE_DIR}/doc/score_report.1.in score_report.1 @ONLY)
  set(gzipped "")
  foreach(doc ${PROJECT_BINARY_DIR}/score_report.1 ${PROJECT_SOURCE_DIR}/doc/changelog)
    get_filename_component(doc_name ${doc} NAME)
    add_custom_command(OUTPUT ${doc_name}.gz
      COMMAND ${GZIP_PROGRAM} -9n -c ${doc} > ${doc_name}.gz
      DEPENDS ${doc})
    list(APPEND gzipped ${PROJECT_BINARY_DIR}/${doc_name}.gz)
  endforeach()
  if(GZIP_PROGRAM)
    add_custom_target(gzipped_docs ALL DEPENDS ${gzipped})
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/score_report.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(SCRIPT ${record_installed})
  # README.md sends builders to CONTRIBUTING.md.
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(SCRIPT ${record_installed})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  # Last: the rest of what this install put in place, and the folders that installs there made,
  # which mkdir left as the umask said and which may keep other users from the program.
  install(SCRIPT ${PROJECT_BINARY_DIR}/install_end.cmake)
  # cmake [-DPREFIX=dir] -P uninstall.cmake, for another prefix than this build's.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake.in uninstall.cmake @ONLY)
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/uninstall.cmake
    COMMENT "Removing what cmake --install put under ${CMAKE_INSTALL_PREFIX}"
    VERBATIM)
endif()

set(SCORE_REPORT_MAINTAINER "score_report maintainers <maintainer@example.invalid>"
  CACHE STRING "Maintainer of the Debian package: whoever publishes it sets this")
set(CPACK_PACKAGE_NAME score_report)
# All of project(VERSION), not CPack's default, MAJOR.MINOR.PATCH (CPack's documentation of
# CPACK_PACKAGE_VERSION).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the score_report authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lowest and highest of one student's four course scores")
set(CPACK_PACKAGE_DESCRIPTION "score_report asks for the four course scores of one student, reads
them from standard input and prints the lowest and the highest score, in
Chinese. Files and pipes get the text as GBK bytes; a UTF-8 terminal shows it
as UTF-8. Bad, missing or unreadable input is reported with exit status 1.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# A build linked stripped (the package preset) ships the file that its tests ran; stripping it
# again could change it. Any other build's package is stripped here, as lintian asks.
if(SCORE_REPORT_STRIP)
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_STRIP_FILES ON)
endif()
# The source tarball is source_package's; CPack's own would take the build folder too.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceConfig.unused.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME score-report)
  # A cross build's package is for its target, not for the machine that built it.
  if(SCORE_REPORT_DEB_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SCORE_REPORT_DEB_ARCH})
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SCORE_REPORT_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_modes.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_rebuild.cmake)
  # A cross build against a folder of unpacked packages (tools/debian-sysroot.sh): the target's C
  # library is found there, and, since no installed package owns it, its dependency is the
  # version unpacked (debian/shlibs.local, which dpkg-shlibdeps reads first).
  set(SCORE_REPORT_DEB_SYSROOT "" CACHE PATH "Unpacked packages that a cross build links against")
  if(SCORE_REPORT_DEB_SYSROOT)
    file(STRINGS ${SCORE_REPORT_DEB_SYSROOT}/versions libc6 REGEX "^libc6 ")
    if(NOT libc6 MATCHES "^libc6 ([0-9]+:)?([0-9.]+)")
      message(FATAL_ERROR "${SCORE_REPORT_DEB_SYSROOT}/versions names no libc6")
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      ${SCORE_REPORT_DEB_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE})
    set(CPACK_SCORE_REPORT_SHLIBS_LOCAL "libc 6 libc6 (>= ${CMAKE_MATCH_2})")
    list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/shlibs_local.cmake)
  endif()
endif()
if(WIN32)
  # CPack's zip, through libarchive, gives each entry the builder's uid and gid and a DOS time in
  # the zone that cpack runs in (seen with CMake 3.25 in `zipinfo -v`): a host program makes them
  # 0 and UTC.
  add_custom_command(OUTPUT zip_entries
    COMMAND ${HOST_CXX} ${HOST_CXX_FLAGS} -o zip_entries ${PROJECT_SOURCE_DIR}/cmake/zip_entries.cpp
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/zip_entries.cpp VERBATIM)
  add_custom_target(zip_entries_program ALL DEPENDS zip_entries)
  set(CPACK_SCORE_REPORT_ZIP_ENTRIES ${PROJECT_BINARY_DIR}/zip_entries)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zip_entries.cmake)
endif()
list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
