# Helpers that give every library and test the same shape.

# Our own code builds without warnings; Qt's headers are system headers.
function(ik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# ik_library(<target> <folder under src> [RECURSE] [PCH core|widgets]
#            [EXCLUDE <subfolder>...] DEPS ...)
# One static library per source folder; sources are globbed so adding a unit
# needs no edit here. EXCLUDE leaves subfolders that form libraries of their own.
function(ik_library target folder)
  cmake_parse_arguments(ARG "RECURSE" "PCH" "DEPS;EXCLUDE" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  endif()
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  if(NOT srcs)
    # A folder without code yet: a name others may already link against.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(NOT ARG_PCH)
    set(ARG_PCH core)
  endif()
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch/pch_${ARG_PCH}.h)
  ik_warnings(${target})
endfunction()

# ik_test(<target> <folder under tests> [GUI] DEPS ...)
# One GoogleTest executable per test folder; each test case runs as its own
# process under CTest, headless, with a private home folder.
function(ik_test target folder)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  if(ARG_GUI)
    set(main ik_test_main_gui)
    set(pch widgets)
  else()
    set(main ik_test_main_core)
    set(pch core)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ${main} ik_test_support GTest::gtest GTest::gmock)
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/pch/pch_${pch}.h <gtest/gtest.h>)
  ik_warnings(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox;INKVAULT_BUILD_DIR=${PROJECT_BINARY_DIR}"
      TIMEOUT 300)
endfunction()

# ik_program_data(<program target>)
# The program's own data under assets/ (word lists and the like) goes beside
# the executable, keeping its layout, where the program looks for it: copied
# into the build folder on every build and installed into the program's folder.
function(ik_program_data target)
  set(assets ${PROJECT_SOURCE_DIR}/assets)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${assets} ${assets}/*)
  set(outputs)
  foreach(file IN LISTS files)
    set(out ${PROJECT_BINARY_DIR}/${file})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${assets}/${file} ${out}
      DEPENDS ${assets}/${file}
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target}_data ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_data)

  include(GNUInstallDirs)
  set(folder ${CMAKE_INSTALL_LIBDIR}/${target})
  install(TARGETS ${target} RUNTIME DESTINATION ${folder})
  install(DIRECTORY ${assets}/ DESTINATION ${folder})
endfunction()
