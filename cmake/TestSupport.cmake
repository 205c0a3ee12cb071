# The tests' support library (temporary folders, the build folder, fake web
# servers), shared by the tests and by the benchmarks that drive fakes; a
# benchmark tree is built without the tests.
if(NOT TARGET ik_test_support)
  find_package(GTest REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(ik_test_support STATIC
    ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.h
    ${PROJECT_SOURCE_DIR}/tests/support/VirtualX.cpp ${PROJECT_SOURCE_DIR}/tests/support/VirtualX.h)
  target_include_directories(ik_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(ik_test_support PUBLIC Qt6::Core GTest::gtest PkgConfig::HTTPLIB)
  target_compile_definitions(ik_test_support PRIVATE IK_BUILD_DIR="${PROJECT_BINARY_DIR}")
  ik_warnings(ik_test_support)
endif()
