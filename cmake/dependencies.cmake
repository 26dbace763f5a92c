# Every package here is installed by scripts/setup.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(fmt REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(tsl-ordered-map REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

add_library(vardel_deps_platform INTERFACE)
target_include_directories(vardel_deps_platform SYSTEM INTERFACE /usr/include/stb /usr/include/rapidjson/..)
target_link_libraries(vardel_deps_platform INTERFACE
  Threads::Threads CURL::libcurl ZLIB::ZLIB PNG::PNG JPEG::JPEG OpenSSL::Crypto fmt::fmt tsl::ordered_map ${CMAKE_DL_LIBS})

add_library(vardel_deps_base INTERFACE)
target_link_libraries(vardel_deps_base INTERFACE vardel_deps_platform)

# cpp-httplib: loopback servers for tests, tools and the demo. Debian ships it
# as a compiled library built with TLS, zlib and brotli support; its users must
# see the same definitions (they change the class layout) and link it.
add_library(vardel_httplib INTERFACE)
target_compile_definitions(vardel_httplib INTERFACE
  CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
target_link_libraries(vardel_httplib INTERFACE cpp-httplib OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads)

# Detour/Recast for the navigation library and the map tool.
add_library(vardel_recast INTERFACE)
target_include_directories(vardel_recast SYSTEM INTERFACE /usr/include/recastnavigation)
target_link_libraries(vardel_recast INTERFACE Detour Recast)
