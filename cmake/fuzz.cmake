# libFuzzer targets: tests/<folder>/fuzz/*_fuzz.cpp, built with clang. Every
# library is compiled with -fsanitize=fuzzer-no-link (top-level CMakeLists), so
# the fuzzer sees coverage in the code under test; only the harness itself
# gets -fsanitize=fuzzer, which adds libFuzzer's main.
#
# A harness links its folder's library and the extra libraries named here:
# under tests/bridge/fuzz the navigation library, both its map and query code
# and the shared library with the recast_* exports, all instrumented; under
# tests/platform/fuzz the bundle writer, which packs the template inputs.
set(VARDEL_FUZZ_LIBS_bridge vardel_navmesh_core RecastNavMesh)
set(VARDEL_FUZZ_LIBS_platform vardel_bundle_writer)

add_custom_target(fuzzers)
foreach(folder IN LISTS VARDEL_LAYERS)
  file(GLOB harnesses CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/fuzz/*_fuzz.cpp)
  foreach(src IN LISTS harnesses)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools)
    target_link_libraries(${name} PRIVATE vardel_${folder})
    foreach(lib IN LISTS VARDEL_FUZZ_LIBS_${folder})
      if(TARGET ${lib})
        target_link_libraries(${name} PRIVATE ${lib})
      endif()
    endforeach()
    add_dependencies(fuzzers ${name})
  endforeach()
endforeach()
