# Cross build with Debian's GCC cross compiler for VARDEL_CROSS_TRIPLE, against
# a sysroot of Debian's packages for the target (scripts/cross-test makes it),
# with the tests run under qemu-user. Included by cmake/toolchain-ARCH.cmake.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VARDEL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VARDEL_CROSS_TRIPLE}-g++)

if(NOT VARDEL_SYSROOT)
  if(DEFINED ENV{VARDEL_SYSROOT})
    set(VARDEL_SYSROOT $ENV{VARDEL_SYSROOT})
  else()
    get_filename_component(VARDEL_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/cross-${VARDEL_CROSS_ARCH}/sysroot ABSOLUTE)
  endif()
endif()
set(CMAKE_SYSROOT ${VARDEL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${VARDEL_SYSROOT})
# Tools from the host; headers, libraries and packages only from the sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${VARDEL_CROSS_TRIPLE})

set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VARDEL_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${VARDEL_SYSROOT}/usr/lib/${VARDEL_CROSS_TRIPLE}/pkgconfig:${VARDEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# ctest runs the test programs (and gtest's test discovery) through this.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDEL_CROSS_QEMU} -L ${VARDEL_SYSROOT})
# try_compile projects read this file again and need the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARDEL_SYSROOT)
# A target that gets the sysroot's include folder as a system folder (from a
# package found there) must get its multiarch folder too, or the compiler
# mixes the sysroot's C headers with its own copies of them.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${VARDEL_SYSROOT}/usr/include ${VARDEL_SYSROOT}/usr/include/${VARDEL_CROSS_TRIPLE})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_C_STANDARD_INCLUDE_DIRECTORIES})
