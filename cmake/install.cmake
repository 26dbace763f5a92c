# The SDK a game team builds its modules with: libvardel.so with a SONAME of
# the module interface version, the headers under include/vardel/ (the same
# folder names as src/, so a module's includes read alike in and out of this
# tree), a CMake package (find_package(Vardel) gives Vardel::vardel), a
# pkg-config file, and the tools that build, sign and serve content and run
# it: content_pipeline, bundle, vardel-dev-server and vardel-player. The
# library exports only what the headers mark VARDEL_API (end of this file).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# One number: what a module declares (VARDEL_MODULE_ENTRY), what the loader
# accepts, the SONAME's major and the package's major.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/platform/module/module_loader.h interface_line
     REGEX "^#define VARDEL_MODULE_INTERFACE_VERSION [0-9]+$")
string(REGEX REPLACE ".* ([0-9]+)$" "\\1" VARDEL_MODULE_INTERFACE_VERSION "${interface_line}")
if(NOT VARDEL_MODULE_INTERFACE_VERSION MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no VARDEL_MODULE_INTERFACE_VERSION in src/platform/module/module_loader.h")
endif()
set(VARDEL_SDK_VERSION ${VARDEL_MODULE_INTERFACE_VERSION}.0.0)
set_target_properties(vardel PROPERTIES VERSION ${VARDEL_SDK_VERSION} SOVERSION ${VARDEL_MODULE_INTERFACE_VERSION})

# What the installed headers include from other packages.
target_include_directories(vardel INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vardel>)
target_link_libraries(vardel INTERFACE $<INSTALL_INTERFACE:fmt::fmt> $<INSTALL_INTERFACE:tsl::ordered_map>)
target_compile_definitions(vardel INTERFACE $<INSTALL_INTERFACE:_FILE_OFFSET_BITS=64>)

install(TARGETS vardel EXPORT VardelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development COMPONENT Runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vardel
  COMPONENT Development FILES_MATCHING PATTERN "*.h")
install(EXPORT VardelTargets NAMESPACE Vardel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vardel
  COMPONENT Development)

set(config_dir ${CMAKE_CURRENT_BINARY_DIR}/sdk)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sdk/VardelConfig.cmake.in ${config_dir}/VardelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vardel)
# A module of another interface is refused at load: only the same major fits.
write_basic_package_version_file(${config_dir}/VardelConfigVersion.cmake VERSION ${VARDEL_SDK_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${config_dir}/VardelConfig.cmake ${config_dir}/VardelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vardel COMPONENT Development)

# pkg-config takes the same flags from the other packages' own .pc files.
# The prefix is found from the file's own place, so --prefix at install time holds.
file(RELATIVE_PATH VARDEL_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/sdk/vardel.pc.in ${config_dir}/vardel.pc @ONLY)
install(FILES ${config_dir}/vardel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

# The tools, and the player with what it opens beside itself.
foreach(tool content_pipeline bundle vardel-dev-server)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
  endif()
endforeach()
if(TARGET vardel-player)
  file(RELATIVE_PATH lib_from_bin ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(vardel-player PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
  install(TARGETS vardel-player RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
  install(FILES ${CMAKE_BINARY_DIR}/app/resources.vbundle DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
  if(TARGET RecastNavMesh)
    install(TARGETS RecastNavMesh LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
  endif()
endif()

# Hidden unless marked VARDEL_API (platform/export.h): the layers' objects
# make both libvardel.so and the static libraries the tests link, so a test
# executable that modules resolve against exports the same interface.
get_property(object_libs GLOBAL PROPERTY VARDEL_OBJECT_LIBS)
set_target_properties(${object_libs} PROPERTIES CXX_VISIBILITY_PRESET hidden)
# The standard library's instantiations are not exported (cmake/sdk/vardel.map).
target_link_options(vardel PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/sdk/vardel.map)
set_property(TARGET vardel APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/sdk/vardel.map)
