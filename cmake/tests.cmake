# One test executable per folder of tests/ named after a layer (files
# *_test.cpp), linked against that layer's library (or, for a folder that
# tests across layers, the layer named below), the shared test support
# (tests/support) and the libraries the folder names below. Files named
# *_threads_test.cpp form a second executable, labelled "threads", which the
# tsan preset runs.
include(GoogleTest)

# Libraries beyond its layer that a test folder uses: the tools it builds
# fixtures with, the player's own code.
set(VARDEL_TEST_USES_platform vardel_bundle_writer)
set(VARDEL_TEST_USES_loader vardel_bundle_writer vardel_content_crypt)
set(VARDEL_TEST_USES_bridge vardel_navmesh_build)
set(VARDEL_TEST_USES_update vardel_content_pipeline vardel_dev_server)
set(VARDEL_TEST_USES_ui vardel_content_pipeline)
set(VARDEL_TEST_USES_app vardel_app)
set(VARDEL_TEST_USES_tools vardel_dev_server vardel_command_line vardel_content_pipeline)
set(VARDEL_TEST_USES_boot vardel_content_pipeline vardel_dev_server)
set(VARDEL_TEST_USES_reliability vardel_dev_server vardel_content_pipeline)

# The boot tests build the boot scene from the launcher's built-in resources;
# the reliability tests open the update flow's dialogs from them.
if(TARGET launcher_resources)
  foreach(folder boot reliability)
    set_property(GLOBAL APPEND PROPERTY VARDEL_TEST_DEPS_${folder} launcher_resources)
    set_property(GLOBAL APPEND PROPERTY VARDEL_TEST_DEFS_${folder} "VARDEL_RESOURCES_DIR=\"${CMAKE_BINARY_DIR}/app\"")
  endforeach()
endif()

# Test folders that are not a layer, and the layer whose library they link.
set(VARDEL_TEST_LAYER_reliability ${VARDEL_TOP_LAYER})
set(VARDEL_TEST_LAYER_app ${VARDEL_TOP_LAYER})
set(VARDEL_TEST_LAYER_tools ${VARDEL_TOP_LAYER})

# ctest names are GoogleTest's own (NO_PRETTY_VALUES): a parameter printed
# as its bytes would make them long and change from run to run.
add_custom_target(threads_tests)
foreach(folder IN LISTS VARDEL_LAYERS ITEMS app reliability tools)
  set(dir ${PROJECT_SOURCE_DIR}/tests/${folder})
  set(layer ${folder})
  if(DEFINED VARDEL_TEST_LAYER_${folder})
    set(layer ${VARDEL_TEST_LAYER_${folder}})
  endif()
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB threads CONFIGURE_DEPENDS ${dir}/*_threads_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  set(plain ${all})
  if(threads)
    list(REMOVE_ITEM plain ${threads})
  endif()
  set(uses "")
  foreach(lib IN LISTS VARDEL_TEST_USES_${folder})
    if(TARGET ${lib})
      list(APPEND uses ${lib})
    endif()
  endforeach()
  foreach(kind plain threads)
    if(NOT ${kind})
      continue()
    endif()
    if(kind STREQUAL "threads")
      set(exe ${folder}_threads_tests)
    else()
      if(VARDEL_THREADS_ONLY)
        continue()
      endif()
      set(exe ${folder}_tests)
    endif()
    add_executable(${exe} ${${kind}} ${support})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools)
    target_link_libraries(${exe} PRIVATE vardel_${layer} vardel_test_support vardel_test_loopback ${uses} GTest::gtest_main GTest::gmock)
    # Build steps and definitions a tool asks for on behalf of one test folder.
    get_property(extra_deps GLOBAL PROPERTY VARDEL_TEST_DEPS_${folder})
    get_property(extra_defs GLOBAL PROPERTY VARDEL_TEST_DEFS_${folder})
    if(extra_deps)
      add_dependencies(${exe} ${extra_deps})
    endif()
    target_compile_definitions(${exe} PRIVATE ${extra_defs})
    if(kind STREQUAL "threads")
      add_dependencies(threads_tests ${exe})
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES LABELS threads TIMEOUT 300)
    else()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
    endif()
  endforeach()
endforeach()

# Game-module fixtures: shared libraries the module loader tests read as bytes.
# The test executable exports its symbols, as libvardel.so does for real modules.
if(TARGET platform_tests)
  add_library(vardel_test_module MODULE ${PROJECT_SOURCE_DIR}/tests/platform/fixtures/test_module.cpp)
  target_include_directories(vardel_test_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
  add_library(vardel_test_fallback_module MODULE ${PROJECT_SOURCE_DIR}/tests/platform/fixtures/test_module.cpp)
  target_include_directories(vardel_test_fallback_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(vardel_test_fallback_module PRIVATE VARDEL_TEST_COMPONENT="FallbackGreeter")
  add_library(vardel_test_no_entry_module MODULE ${PROJECT_SOURCE_DIR}/tests/platform/fixtures/no_entry_module.cpp)
  # Modules of another interface version: an older one, and one from before versions.
  add_library(vardel_test_old_interface_module MODULE ${PROJECT_SOURCE_DIR}/tests/platform/fixtures/interface_module.cpp)
  target_include_directories(vardel_test_old_interface_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(vardel_test_old_interface_module PRIVATE VARDEL_TEST_INTERFACE=0)
  add_library(vardel_test_no_interface_module MODULE ${PROJECT_SOURCE_DIR}/tests/platform/fixtures/interface_module.cpp)
  target_include_directories(vardel_test_no_interface_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(platform_tests PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(platform_tests vardel_test_module vardel_test_fallback_module vardel_test_no_entry_module
                   vardel_test_old_interface_module vardel_test_no_interface_module)
  target_compile_definitions(platform_tests PRIVATE
    VARDEL_TEST_OLD_INTERFACE_MODULE="$<TARGET_FILE:vardel_test_old_interface_module>"
    VARDEL_TEST_NO_INTERFACE_MODULE="$<TARGET_FILE:vardel_test_no_interface_module>"
    VARDEL_TEST_MODULE="$<TARGET_FILE:vardel_test_module>"
    VARDEL_TEST_FALLBACK_MODULE="$<TARGET_FILE:vardel_test_fallback_module>"
    VARDEL_TEST_NO_ENTRY_MODULE="$<TARGET_FILE:vardel_test_no_entry_module>")
endif()

# The boot tests hand over to a module built here, as the player does.
if(TARGET boot_tests)
  add_library(vardel_boot_probe_module MODULE ${PROJECT_SOURCE_DIR}/tests/boot/fixtures/boot_probe_module.cpp)
  target_include_directories(vardel_boot_probe_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(boot_tests PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(boot_tests vardel_boot_probe_module)
  target_compile_definitions(boot_tests PRIVATE VARDEL_BOOT_PROBE_MODULE="$<TARGET_FILE:vardel_boot_probe_module>")
  if(TARGET vardel_test_old_interface_module)
    add_dependencies(boot_tests vardel_test_old_interface_module)
    target_compile_definitions(boot_tests PRIVATE
      VARDEL_BOOT_OLD_INTERFACE_MODULE="$<TARGET_FILE:vardel_test_old_interface_module>")
  endif()
endif()

# The start-up end to end: the real boot scene and the sample game against the
# development server, in an executable that links libvardel.so as the player
# does (the sample module resolves against that one copy of the client
# layer), so it compiles the development server and the support it uses
# itself instead of linking their static layers; and the player binary.
if(NOT VARDEL_THREADS_ONLY AND TARGET sample_game_content AND TARGET launcher_resources)
  file(GLOB e2e_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/*_test.cpp
       ${PROJECT_SOURCE_DIR}/tests/e2e/support/*.cpp)
  add_executable(e2e_tests ${e2e_sources}
    ${PROJECT_SOURCE_DIR}/tools/dev_server/dev_server.cpp ${PROJECT_SOURCE_DIR}/tools/dev_server/content_server.cpp
    ${PROJECT_SOURCE_DIR}/tools/dev_server/raw_server.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/run_frames.cpp ${PROJECT_SOURCE_DIR}/tests/support/temp_folder.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/log_capture.cpp)
  target_include_directories(e2e_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(e2e_tests PRIVATE vardel vardel_httplib vardel_test_loopback GTest::gtest_main)
  add_dependencies(e2e_tests sample_game_content content_pipeline launcher_resources RecastNavMesh
                   vardel-player vardel-dev-server)
  target_compile_definitions(e2e_tests PRIVATE
    VARDEL_SAMPLE_GAME_CONTENT="${CMAKE_BINARY_DIR}/sample_game/content"
    VARDEL_CONTENT_PIPELINE="$<TARGET_FILE:content_pipeline>"
    VARDEL_RESOURCES_DIR="${CMAKE_BINARY_DIR}/app"
    VARDEL_PLAYER="$<TARGET_FILE:vardel-player>"
    VARDEL_DEV_SERVER="$<TARGET_FILE:vardel-dev-server>")
  gtest_discover_tests(e2e_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endif()

# The kill test (scripts/kill-test) starts the player, kills it and starts it
# again; its helper prepares the content and checks the data folder with the
# reliability tests' support. ctest runs 30 kill points over an update of 500
# files, as three tests of 10 points with seeds of their own (and a fourth
# with 8 files in flight), so they share
# out over the cores; the longest tests of the run, they start first (COST).
# Their points bound them; the time-out only catches a hang. scripts/kill-test
# alone runs 200.
if(TARGET reliability_tests AND TARGET vardel-dev-server AND TARGET sample_game_content)
  file(GLOB kill_support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/reliability/support/*.cpp)
  add_executable(kill_test_client ${PROJECT_SOURCE_DIR}/tests/reliability/kill/kill_test_client.cpp ${kill_support})
  target_include_directories(kill_test_client PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(kill_test_client PRIVATE vardel_${VARDEL_TOP_LAYER} vardel_test_support vardel_content_pipeline)
  target_compile_definitions(kill_test_client PRIVATE VARDEL_RESOURCES_DIR="${CMAKE_BINARY_DIR}/app"
    VARDEL_SAMPLE_GAME_CONTENT="${CMAKE_BINARY_DIR}/sample_game/content")
  add_dependencies(kill_test_client launcher_resources vardel-dev-server vardel-player sample_game_content RecastNavMesh)
  add_dependencies(reliability_tests kill_test_client)
  foreach(seed 1 2 3)
    add_test(NAME kill_test_seed${seed} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/kill-test ${CMAKE_BINARY_DIR})
    set_tests_properties(kill_test_seed${seed} PROPERTIES ENVIRONMENT "KILL_POINTS=10;KILL_FILES=500;KILL_SEED=${seed}"
                         COST 1000 TIMEOUT 1800 LABELS kill)
  endforeach()
  # The same with files in flight side by side.
  add_test(NAME kill_test_concurrency8 COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/kill-test ${CMAKE_BINARY_DIR})
  set_tests_properties(kill_test_concurrency8 PROPERTIES
                       ENVIRONMENT "KILL_POINTS=10;KILL_FILES=500;KILL_SEED=4;KILL_CONCURRENCY=8"
                       COST 1000 TIMEOUT 1800 LABELS kill)
endif()

# The SDK as a game team uses it: a module built out of tree against the
# installed package, signed, served and run by the installed tools. A cross
# build has no module compiler for its target here.
if(NOT VARDEL_THREADS_ONLY AND NOT CMAKE_CROSSCOMPILING AND TARGET vardel-player AND TARGET vardel-dev-server AND TARGET content_pipeline)
  add_test(NAME sdk_out_of_tree_module
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/sdk/out_of_tree_module_test ${CMAKE_BINARY_DIR})
  set_tests_properties(sdk_out_of_tree_module PROPERTIES TIMEOUT 600 LABELS sdk)
endif()
