# Detour and Recast as RecastNavigation::Detour and RecastNavigation::Recast.
#
# A Detour built by its own CMake project (an NDK build of it, made with the
# flags navmesh/ needs) installs a package config: that wins. Otherwise the
# headers and libraries are searched, which honours CMAKE_SYSROOT and
# CMAKE_FIND_ROOT_PATH in a cross build.
find_package(recastnavigation CONFIG QUIET)
if(TARGET RecastNavigation::Detour AND TARGET RecastNavigation::Recast)
  set(RecastNavigation_FOUND TRUE)
  return()
endif()

find_path(RecastNavigation_INCLUDE_DIR DetourNavMesh.h PATH_SUFFIXES recastnavigation)
find_library(RecastNavigation_Detour_LIBRARY Detour)
find_library(RecastNavigation_Recast_LIBRARY Recast)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(RecastNavigation
  REQUIRED_VARS RecastNavigation_Detour_LIBRARY RecastNavigation_Recast_LIBRARY RecastNavigation_INCLUDE_DIR)

if(RecastNavigation_FOUND)
  foreach(part Detour Recast)
    if(NOT TARGET RecastNavigation::${part})
      add_library(RecastNavigation::${part} UNKNOWN IMPORTED)
      set_target_properties(RecastNavigation::${part} PROPERTIES
        IMPORTED_LOCATION "${RecastNavigation_${part}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${RecastNavigation_INCLUDE_DIR}")
    endif()
  endforeach()
endif()
mark_as_advanced(RecastNavigation_INCLUDE_DIR RecastNavigation_Detour_LIBRARY RecastNavigation_Recast_LIBRARY)
