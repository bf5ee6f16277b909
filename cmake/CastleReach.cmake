# Helpers shared by every folder's CMakeLists.txt.

if(CR_SANITIZE)
  add_compile_options(-fsanitize=${CR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${CR_SANITIZE})
endif()

# The fuzz build gives every library coverage counters, so libFuzzer sees the code under
# test and not just the harness; the harnesses alone link libFuzzer itself (cr_fuzz).
if(CR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings as errors for our own code only; third-party headers come in as system headers.
function(cr_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# cr_library(NAME folder/target SOURCES ... DEPS ...)
# One static library per folder. Includes are written from the repository root
# ("platform/core/log.h"), so every include names the layer it reaches into; a library sees
# the headers of its own folder and of the libraries it links, and no others
# (cr_public_headers).
function(cr_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  cr_public_headers(${name} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_definitions(${name} PRIVATE CR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  cr_warnings(${name})
endfunction()

# cr_public_headers(target sources...)
# The headers in the folders of a library's sources, linked into
# build/include/<target>/<folder>/ and put on the library's public include path: a library
# that links it finds "<folder>/<header>.h", one that does not link it finds nothing. A
# header added to the folder is linked at the next build (the glob reruns CMake).
function(cr_public_headers name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  set(dirs "")
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(dir ${path} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir IN LISTS dirs)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(header IN LISTS headers)
      get_filename_component(file ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${file} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt: one program, or one
# group of programs, each.
function(cr_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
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
  # Software GL draws on the test's own thread: the rasteriser's worker threads, torn down
  # at exit while the leak checker stops the world, crash that checker now and then.
  set(properties ENVIRONMENT "LP_NUM_THREADS=0")
  if(A_LABELS)
    list(APPEND properties LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
  # Tests of stream and threading code carry the label "tsan"; scripts/test builds just
  # those under ThreadSanitizer through the target "tsan_tests".
  if("tsan" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY CR_TSAN_TESTS ${name})
  endif()
endfunction()

# cr_fuzz(NAME name SOURCES ... DEPS ... [CORPUS dir] [TIME_FACTOR n])
# A fuzz target defines LLVMFuzzerTestOneInput. With CR_FUZZ (clang) it becomes a libFuzzer
# program, collected by the target "fuzz_targets"; otherwise it is linked with a small
# driver that replays the corpus and a fixed set of pseudo-random inputs, as a plain test.
# TIME_FACTOR gives a target whose runs are slow that many times the time of the others in
# scripts/fuzz (default 1).
function(cr_fuzz name)
  cmake_parse_arguments(A "" "CORPUS;TIME_FACTOR" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  cr_warnings(${name})
  if(CR_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY CR_FUZZ_TARGETS ${name})
    if(A_CORPUS)
      set_property(TARGET ${name} PROPERTY CR_CORPUS ${A_CORPUS})
    endif()
    if(NOT A_TIME_FACTOR)
      set(A_TIME_FACTOR 1)
    endif()
    set_property(TARGET ${name} PROPERTY CR_TIME_FACTOR ${A_TIME_FACTOR})
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz_driver.cpp)
    add_test(NAME ${name} COMMAND ${name} ${A_CORPUS})
    set_tests_properties(${name} PROPERTIES LABELS "fuzz")
  endif()
endfunction()

# Called once at the end of the top-level CMakeLists.txt.
function(cr_collect_targets)
  get_property(tsan GLOBAL PROPERTY CR_TSAN_TESTS)
  add_custom_target(tsan_tests)
  if(tsan)
    add_dependencies(tsan_tests ${tsan})
  endif()
  get_property(fuzz GLOBAL PROPERTY CR_FUZZ_TARGETS)
  add_custom_target(fuzz_targets)
  if(fuzz)
    add_dependencies(fuzz_targets ${fuzz})
  endif()
  # One line a target: name, time factor, seed corpus folder (may be empty).
  set(lines "")
  foreach(t IN LISTS fuzz)
    get_property(corpus TARGET ${t} PROPERTY CR_CORPUS)
    get_property(factor TARGET ${t} PROPERTY CR_TIME_FACTOR)
    string(APPEND lines "${t} ${factor} ${corpus}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${lines}")
endfunction()

# cr_bench(NAME name SOURCES ... DEPS ...): a Google Benchmark program, bin/bench_<name>.
function(cr_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  cr_warnings(bench_${name})
endfunction()

# Runs a generator tool of tools/ at build time: `tool --out DIR` writes one file per name
# (NAME.EXT) into DIR, and the install copies them into the assets folder SUBDIR.
function(cr_generated_assets target)
  cmake_parse_arguments(A "" "TOOL;DIR;EXT;SUBDIR;COMMENT" "NAMES" ${ARGN})
  set(outputs "")
  foreach(name IN LISTS A_NAMES)
    list(APPEND outputs ${A_DIR}/${name}.${A_EXT})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${A_TOOL} --out ${A_DIR}
    DEPENDS ${A_TOOL}
    COMMENT "${A_COMMENT}")
  add_custom_target(${target} ALL DEPENDS ${outputs})
  install(FILES ${outputs} DESTINATION share/castle-reach/assets/${A_SUBDIR})
endfunction()
