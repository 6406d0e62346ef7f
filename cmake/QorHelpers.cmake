# Shared build settings: warnings for every target, and a one-line way to declare a test suite.

# Every warning here is clean over the whole tree; keep it so (CI builds with -Werror).
function(qor_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow -Wold-style-cast
                         -Wnon-virtual-dtor -Woverloaded-virtual)
  # GCC 12 reports a false overlap inside std::string's own code when a literal is prepended to a
  # temporary string (GCC bug 105651, fixed in 13); the warning says nothing about this code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  # Sign conversions too in the folders where they are clean; the numeric kernels index with ints.
  get_target_property(folder ${target} SOURCE_DIR)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
  if(folder MATCHES "^(core|plot|storage|exercise|cli|ui)$")
    target_compile_options(${target} PRIVATE -Wsign-conversion)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)  # clang's -Wconversion implies it
  endif()
  if(QOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qor_add_test(NAME sources... LIBS libs...): a GoogleTest executable registered with ctest.
function(qor_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qor::test_support GTest::gtest GTest::gtest_main)
  qor_set_warnings(${name})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
endfunction()
