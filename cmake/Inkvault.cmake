# Helpers that give every library and test the same shape, and the build
# options that reach every target (ccache, sanitizers, fuzzing).

# ccache, when installed, so that a tree built before (or a fresh clone built
# on a machine that built before) recompiles nothing that did not change.
# The sloppiness lets it cache the precompiled headers and the units that use
# them; basedir and nohashdir let clones in other folders share the entries.
option(INKVAULT_CCACHE "Compile through ccache when it is installed" ON)
find_program(IK_CCACHE ccache)
find_program(IK_ENV env)
if(INKVAULT_CCACHE AND IK_CCACHE AND IK_ENV AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${IK_ENV}
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    ${IK_CCACHE})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Clang stamps a precompiled header with its build time unless told not to.
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

# A Debug tree under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/test.sh --sanitize): undefined behaviour stops the process, leaks
# fail the test. Every target, helper programs included, is instrumented.
option(INKVAULT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# Fuzz targets (ik_fuzz) need clang's libFuzzer; they imply the sanitizers,
# and the libraries get coverage instrumentation so the fuzzer can steer
# through the code under test.
option(INKVAULT_FUZZ "Build the fuzz targets (clang only; implies the sanitizers)" OFF)
set(INKVAULT_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz target runs as a test")
set(IK_SANITIZER_ENV "")
if(INKVAULT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "INKVAULT_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(INKVAULT_SANITIZE OR INKVAULT_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The tests pass their environment on to the programs they start, so these
  # reach the program and the helper programs as well.
  set(IK_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/sanitizers/lsan.supp:print_suppressions=0")
endif()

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
  # Named through the include path, not by absolute path, so that the
  # generated header reads the same in every clone and ccache can share it.
  target_precompile_headers(${target} PRIVATE <pch/pch_${ARG_PCH}.h>)
  ik_warnings(${target})
endfunction()

# ik_test(<target> <folder under tests> [GUI] DEPS ...)
# One GoogleTest executable per test folder; each test case runs as its own
# process under CTest, headless, with a private home folder, labelled "gui"
# or "core".
function(ik_test target folder)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  # The label lets a run take the data road's tests alone (-L core).
  if(ARG_GUI)
    set(main ik_test_main_gui)
    set(pch widgets)
    set(label gui)
  else()
    set(main ik_test_main_core)
    set(pch core)
    set(label core)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ${main} ik_test_support GTest::gtest GTest::gmock)
  # "core_tests" builds the core-labelled tests and only what they need.
  if(label STREQUAL "core")
    if(NOT TARGET core_tests)
      add_custom_target(core_tests)
    endif()
    add_dependencies(core_tests ${target})
  endif()
  target_precompile_headers(${target} PRIVATE <pch/pch_${pch}.h> <gtest/gtest.h>)
  ik_warnings(${target})
  # Test discovery flattens its properties into one list of names and values,
  # so the environment can hold one variable only: the test mains set the
  # others themselves (the engine's flags, the build folder falls back to the
  # one built in) and scripts/test.sh exports the sanitizer options.
  # The sanitizer tree runs several times slower.
  if(INKVAULT_SANITIZE)
    set(timeout 900)
  else()
    set(timeout 300)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT QT_QPA_PLATFORM=offscreen
      LABELS ${label}
      TIMEOUT ${timeout})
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

# ik_fuzz(<target> <source> [SECONDS n] DEPS ...)
# A libFuzzer target (only with INKVAULT_FUZZ): fed from the seed folder
# fuzz/seeds/<target> when it exists, run for n seconds (INKVAULT_FUZZ_SECONDS
# unless given) as a test, so any crash, memory fault or undefined behaviour
# fails the suite.
function(ik_fuzz target source)
  if(NOT INKVAULT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SECONDS" "DEPS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS ${INKVAULT_FUZZ_SECONDS})
  endif()
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  ik_warnings(${target})
  # "fuzz" builds every fuzz target and only what they need.
  if(NOT TARGET fuzz)
    add_custom_target(fuzz)
  endif()
  add_dependencies(fuzz ${target})
  # New inputs go to the build tree; the seeds in the sources stay as they are.
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${target})
  file(MAKE_DIRECTORY ${corpus})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${target})
  if(NOT EXISTS ${seeds})
    set(seeds "")
  endif()
  add_test(NAME ${target}
    COMMAND ${target} -max_total_time=${ARG_SECONDS} -timeout=20 -print_final_stats=1 ${corpus} ${seeds})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${IK_SANITIZER_ENV}"
    TIMEOUT 600
    LABELS fuzz)
endfunction()
