# Helpers shared by every folder's CMakeLists.txt.

if(CR_SANITIZE)
  add_compile_options(-fsanitize=${CR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${CR_SANITIZE})
endif()

# Warnings as errors for our own code only; third-party headers come in as system headers.
function(cr_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# cr_library(NAME folder/target SOURCES ... DEPS ...)
# One static library per folder; include paths are from the repository root
# ("platform/core/log.h"), so every include names the layer it reaches into.
function(cr_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_definitions(${name} PRIVATE CR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  cr_warnings(${name})
endfunction()

# cr_test(NAME name SOURCES ... DEPS ... [LABELS ...])
# A GoogleTest program whose cases are each registered with CTest.
function(cr_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE CR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  cr_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${A_LABELS}")
endfunction()
