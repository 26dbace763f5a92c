# arm64 (aarch64) with Debian's cross GCC; see cross-debian.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VARDEL_CROSS_ARCH arm64)
set(VARDEL_CROSS_TRIPLE aarch64-linux-gnu)
set(VARDEL_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
