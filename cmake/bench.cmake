# Each bench/*_bench.cpp is its own Google Benchmark executable.
file(GLOB benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src IN LISTS benches)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE vardel_${VARDEL_TOP_LAYER} vardel_test_support benchmark::benchmark)
  get_property(tool_libs GLOBAL PROPERTY VARDEL_TOOL_LIBS)
  target_link_libraries(${name} PRIVATE ${tool_libs})
endforeach()

# The update driver of the delayed-link run (bench/delayed_link/run).
add_executable(update_link_run ${PROJECT_SOURCE_DIR}/bench/delayed_link/update_link_run.cpp)
target_include_directories(update_link_run PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(update_link_run PRIVATE vardel_${VARDEL_TOP_LAYER} vardel_test_support)
