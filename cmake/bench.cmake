# Each bench/*_bench.cpp is its own Google Benchmark executable.
file(GLOB benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
foreach(src IN LISTS benches)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE vardel_boot vardel_httplib benchmark::benchmark)
  get_property(tool_libs GLOBAL PROPERTY VARDEL_TOOL_LIBS)
  target_link_libraries(${name} PRIVATE ${tool_libs})
endforeach()
# The manifest benchmark's baseline is a plain simdjson parse.
if(TARGET manifest_bench)
  target_link_libraries(manifest_bench PRIVATE simdjson::simdjson)
endif()
