# A Debian cross target: SCORE_REPORT_TRIPLET names its GNU triplet (arm-linux-gnueabihf,
# aarch64-linux-gnu, s390x-linux-gnu, ...). Debian's cross compiler builds, and the tests run
# under that CPU's qemu-user.
if(NOT SCORE_REPORT_TRIPLET)
  message(FATAL_ERROR "set SCORE_REPORT_TRIPLET to the target's GNU triplet")
endif()
# try_compile reads this file again, and needs the triplet there too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SCORE_REPORT_TRIPLET)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" cpu "${SCORE_REPORT_TRIPLET}")
set(CMAKE_SYSTEM_PROCESSOR ${cpu})
set(CMAKE_CXX_COMPILER ${SCORE_REPORT_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${SCORE_REPORT_TRIPLET})

# qemu names a few CPUs otherwise than the triplet does.
set(qemu_cpu ${cpu})
if(cpu MATCHES "^i[3-6]86$")
  set(qemu_cpu i386)
elseif(cpu STREQUAL "powerpc64le")
  set(qemu_cpu ppc64le)
endif()
find_program(QEMU_PROGRAM NAMES qemu-${qemu_cpu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM})

# The Debian architecture that the package is for.
if(NOT SCORE_REPORT_DEB_ARCH)
  find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture)
  if(DPKG_ARCHITECTURE_PROGRAM)
    execute_process(COMMAND ${DPKG_ARCHITECTURE_PROGRAM} -t ${SCORE_REPORT_TRIPLET} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(SCORE_REPORT_DEB_ARCH "${deb_arch}" CACHE STRING "Debian architecture of the package")
  endif()
endif()
