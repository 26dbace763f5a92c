# One static library per folder of src/, in the order of cmake/layers.txt
# (lowest first). Each library links the one below it and sees only its own
# and lower folders: its include root is a folder of links to those folders
# alone, so an include of a higher folder fails to compile, and a call into one
# fails to link. The shared library `vardel` is made from the same objects.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt VARDEL_LAYERS REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/layers.txt)

# vardel_layer(DIR BELOW layer): every .cpp below src/<DIR>, compiled once
# into vardel_<DIR>_objects (position-independent) and archived as vardel_<DIR>,
# which links vardel_<BELOW> (the external libraries for the lowest layer).
function(vardel_layer dir)
  cmake_parse_arguments(A "" "BELOW" "" ${ARGN})
  set(name vardel_${dir})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)  # a layer without code yet
  endif()
  # The include root: links to src/<dir> and every folder below it.
  set(root ${CMAKE_BINARY_DIR}/layers/${dir})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(visible IN LISTS VARDEL_LAYERS)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${visible} ${root}/${visible} SYMBOLIC)
    if(visible STREQUAL dir)
      break()
    endif()
  endforeach()
  add_library(${name}_objects OBJECT ${srcs})
  set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name}_objects PUBLIC ${root})
  add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC ${root})
  if(A_BELOW)
    target_link_libraries(${name}_objects PUBLIC vardel_${A_BELOW}_objects)
    target_link_libraries(${name} PUBLIC vardel_${A_BELOW})
  else()
    target_link_libraries(${name}_objects PUBLIC vardel_deps)
    target_link_libraries(${name} PUBLIC vardel_deps)
  endif()
  set_property(GLOBAL APPEND PROPERTY VARDEL_OBJECT_LIBS ${name}_objects)
endfunction()

set(below "")
foreach(dir IN LISTS VARDEL_LAYERS)
  vardel_layer(${dir} BELOW ${below})
  set(below ${dir})
endforeach()
list(GET VARDEL_LAYERS -1 VARDEL_TOP_LAYER)
