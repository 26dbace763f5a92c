# 32-bit ARM, hard float (armeabi-v7a's instruction set) with Debian's cross
# GCC; see cross-debian.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VARDEL_CROSS_ARCH armhf)
set(VARDEL_CROSS_TRIPLE arm-linux-gnueabihf)
set(VARDEL_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
