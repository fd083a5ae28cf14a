# Helpers that give every subsystem the same shape: one library target per
# folder, one GoogleTest executable per subsystem.

set(VARNEXA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>)

# varnexa_library(<name> [PART widgets] SOURCES ... [DEPS ...]
# [PRIVATE_DEPS ...]): a module of the pack. Each one is recorded in the
# global property VARNEXA_PACK_MODULES (the imaging core, libvarnexa.so) or,
# with PART widgets, VARNEXA_PACK_WIDGET_MODULES (the widget half,
# libvarnexa-widgets.so), from which pack/ builds the shared libraries and
# installs the public headers of the module's folder.
function(varnexa_library name)
  cmake_parse_arguments(ARG "" "PART" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(NOT ARG_PART)
    set_property(GLOBAL APPEND PROPERTY VARNEXA_PACK_MODULES ${name})
  elseif(ARG_PART STREQUAL "widgets")
    set_property(GLOBAL APPEND PROPERTY VARNEXA_PACK_WIDGET_MODULES ${name})
  else()
    message(FATAL_ERROR "varnexa_library(${name}): unknown PART ${ARG_PART}")
  endif()
  add_library(varnexa::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VARNEXA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# varnexa_test(<subsystem> SOURCES ... DEPS ...): the program links the
# shared test helpers (tests/support) besides its DEPS.
function(varnexa_test subsystem)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(exe test_${subsystem})
  add_executable(${exe} ${ARG_SOURCES} ${VARNEXA_TEST_SUPPORT_SOURCES})
  target_compile_options(${exe} PRIVATE ${VARNEXA_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vx_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE VARNEXA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  # One test per program: a sanitizer-instrumented process per test case costs
  # more than the cases themselves. The program's own output names each case.
  add_test(NAME ${subsystem} COMMAND ${exe} --gtest_brief=1)
  set_tests_properties(${subsystem} PROPERTIES TIMEOUT 1200
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# varnexa_bench(<name> SOURCES ... DEPS ...): a Google Benchmark executable,
# built in CI but run only by hand.
function(varnexa_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_compile_options(bench_${name} PRIVATE ${VARNEXA_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# varnexa_fuzz(<name> SOURCES ... DEPS ... CORPUS <dir>): a fuzz target that
# defines LLVMFuzzerTestOneInput. With VARNEXA_FUZZ (clang) it is a libFuzzer
# program; otherwise a replay program that feeds every file of the corpus
# through the target once, registered as a test so CI replays the seeds.
function(varnexa_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  set(exe fuzz_${name})
  if(VARNEXA_FUZZ)
    add_executable(${exe} ${ARG_SOURCES})
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${exe} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  target_compile_options(${exe} PRIVATE ${VARNEXA_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS})
  if(NOT VARNEXA_FUZZ AND VARNEXA_BUILD_TESTS)
    add_test(NAME fuzz_replay.${name} COMMAND ${exe} ${ARG_CORPUS})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
