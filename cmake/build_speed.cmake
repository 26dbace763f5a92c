# Test programs compile their sources in batches, one translation unit per
# VARDEL_UNITY_BATCH files: their files share heavy headers (GoogleTest,
# cpp-httplib) and emit the same template instantiations, which one file
# at a time parses and emits again for every file. The libraries and tools
# keep one unit per file unless VARDEL_UNITY_LIBS (scripts/test sets it in
# CI): the compile commands of a batched library name no file of it, and
# clang-tidy reads them per file. Files in one batch share a unit, so their
# file-local names must differ.
option(VARDEL_UNITY_TESTS "compile the test programs' sources in batches" ON)
option(VARDEL_UNITY_LIBS "compile the layers' sources in batches too" OFF)
set(VARDEL_UNITY_BATCH 8 CACHE STRING "sources per translation unit")

if(VARDEL_UNITY_LIBS)
  set_source_files_properties(src/platform/module/module_loader.cpp src/platform/ui/draw_list.cpp
    src/platform/ui/text_layout.cpp src/bridge/jni/jni_backend.cpp src/update/cache_folder_move.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  foreach(layer IN LISTS VARDEL_LAYERS)
    set_target_properties(vardel_${layer}_objects PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VARDEL_UNITY_BATCH})
  endforeach()
endif()

if(VARDEL_UNITY_TESTS)
  set(test_dirs ${PROJECT_SOURCE_DIR})
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/bridge/jni AND TARGET bridge_jni_tests)
    list(APPEND test_dirs ${PROJECT_SOURCE_DIR}/tests/bridge/jni)
  endif()
  # Files whose file-local names clash with a neighbour's compile alone.
  set_source_files_properties(
    tests/e2e/player_process_test.cpp tests/platform/template_test.cpp tests/platform/texture_test.cpp
    tests/reliability/hostile_flow_test.cpp
    tests/reliability/hostile_server_test.cpp tests/reliability/nginx_update_test.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  foreach(dir IN LISTS test_dirs)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      if(target MATCHES "_tests$|^vardel_test_support$|^kill_test_client$")
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VARDEL_UNITY_BATCH})
      endif()
    endforeach()
  endforeach()
endif()
