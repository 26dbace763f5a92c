# Every package here is installed by scripts/setup. Header-only packages are
# found with find_path and libraries through their packages, never by a host
# path, so that a cross build takes them from its sysroot.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
# 64-bit off_t and st_size on 32-bit ABIs too: content files and downloads
# may pass 2 GiB. A no-op on 64-bit ABIs.
add_compile_definitions(_FILE_OFFSET_BITS=64)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(fmt REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(tsl-ordered-map REQUIRED)
find_package(simdjson REQUIRED)
find_package(RecastNavigation REQUIRED)
find_package(zstd REQUIRED)
find_path(VARDEL_STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)
find_path(VARDEL_RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
# Float parsing: floating-point std::from_chars is missing from older libc++.
find_path(VARDEL_FAST_FLOAT_INCLUDE_DIR fast_float/fast_float.h REQUIRED)
if(VARDEL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VARDEL_BENCH)
  find_package(benchmark REQUIRED)
endif()

# What the libraries of src/ use.
add_library(vardel_deps INTERFACE)
target_include_directories(vardel_deps SYSTEM INTERFACE ${VARDEL_STB_INCLUDE_DIR} ${VARDEL_RAPIDJSON_INCLUDE_DIR}
  ${VARDEL_FAST_FLOAT_INCLUDE_DIR})
target_link_libraries(vardel_deps INTERFACE
  Threads::Threads CURL::libcurl ZLIB::ZLIB PNG::PNG JPEG::JPEG OpenSSL::Crypto fmt::fmt tsl::ordered_map ${CMAKE_DL_LIBS}
  # The update service reads its large manifests with simdjson.
  simdjson::simdjson
  # Binary patches of content files, made by the pipeline and applied by the update.
  zstd::libzstd_shared)

# cpp-httplib: loopback servers for tests, tools and the demo. Debian ships it
# as a compiled library built with TLS, zlib and brotli support; its users must
# see the same definitions (they change the class layout) and link it.
add_library(vardel_httplib INTERFACE)
target_compile_definitions(vardel_httplib INTERFACE
  CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
target_link_libraries(vardel_httplib INTERFACE cpp-httplib OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads)

# Detour/Recast for the navigation library and the map tool. Contraction of
# a*b+c into one fused instruction rounds differently on each ABI (GCC fuses
# by default where the target has FMA, the NDK's clang within expressions), so
# everything that computes navigation next to Detour is built without it; the
# Detour linked must be built the same way (docs/android.md).
add_library(vardel_recast INTERFACE)
target_link_libraries(vardel_recast INTERFACE RecastNavigation::Detour RecastNavigation::Recast)
target_compile_options(vardel_recast INTERFACE -ffp-contract=off)

# SDL2 and SDL2_ttf: the player's window front end. Optional: without them
# the player has the terminal front end alone.
find_package(SDL2 CONFIG QUIET)
find_package(SDL2_ttf CONFIG QUIET)
if(TARGET SDL2::SDL2 AND TARGET SDL2_ttf::SDL2_ttf)
  set(VARDEL_WITH_WINDOW ON)
  target_link_libraries(vardel_deps INTERFACE SDL2::SDL2 SDL2_ttf::SDL2_ttf)
  target_compile_definitions(vardel_deps INTERFACE VARDEL_WITH_WINDOW=1)
else()
  set(VARDEL_WITH_WINDOW OFF)
  message(STATUS "SDL2/SDL2_ttf not found: the player builds without its window front end")
endif()
