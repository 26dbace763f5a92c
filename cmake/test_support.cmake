# tests/support: fixtures shared by tests and benchmarks (log capture,
# temporary folders, images, the loopback content server). Tests and
# benchmarks link it; libvardel.so does not.
file(GLOB support_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
add_library(vardel_test_support STATIC ${support_srcs})
target_include_directories(vardel_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(vardel_test_support PUBLIC vardel_platform vardel_dev_server)

# Linked into every test program as an object: only loopback hosts reachable
# (tests/support/loopback/loopback_only.cpp).
add_library(vardel_test_loopback OBJECT ${PROJECT_SOURCE_DIR}/tests/support/loopback/loopback_only.cpp)
