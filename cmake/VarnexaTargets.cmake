# Helpers that give every subsystem the same shape: one library target per
# folder, one GoogleTest executable per subsystem.

option(VARNEXA_UNITY_BUILD "Compile the modules and the test programs in unity batches" ON)
set(VARNEXA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# -Winvalid-pch: a precompiled header the compiler refuses (flags that differ
# from the target that built it) is read in full without a word otherwise.
set(VARNEXA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Winvalid-pch
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>)

# The modules' objects make up the pack's shared libraries, which show
# programs only what the installed headers mark VARNEXA_API
# (platform/rtl/export.h): everything else stays inside the library. The
# precompiled header the modules share is built with the same flags.
set(VARNEXA_LIBRARY_VISIBILITY -fvisibility=hidden -fvisibility-inlines-hidden)
# The modules compile in unity batches too (varnexa_unity), where GCC takes
# each source for a header and would warn about every class of a file that
# holds a member of a type private to that file.
set(VARNEXA_LIBRARY_OPTIONS ${VARNEXA_WARNINGS} ${VARNEXA_LIBRARY_VISIBILITY}
    $<$<AND:$<BOOL:${VARNEXA_UNITY_BUILD}>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)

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
  target_compile_options(${name} PRIVATE ${VARNEXA_LIBRARY_OPTIONS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(TARGET vx_library_pch)
    target_precompile_headers(${name} REUSE_FROM vx_library_pch)
  endif()
  varnexa_unity(${name})
endfunction()

# varnexa_library_pch(): the precompiled header every module library reuses
# (cmake/library_pch.h), built with a module library's flags.
function(varnexa_library_pch)
  add_library(vx_library_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_include_directories(vx_library_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(vx_library_pch PRIVATE ${VARNEXA_LIBRARY_OPTIONS})
  target_precompile_headers(vx_library_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/library_pch.h)
  varnexa_pch_per_build_folder(vx_library_pch)
endfunction()

# varnexa_pch_per_build_folder(<target>): the precompiled header of <target> is taken
# from ccache only when it was compiled in this build folder. The cache keys
# on paths relative to the checkout, so it would otherwise hand a header
# compiled in another checkout, whose files are other files to "#pragma
# once": every header of the project would then be read a second time beside
# the precompiled one, and no file would compile.
function(varnexa_pch_per_build_folder target)
  if(VARNEXA_CCACHE)
    set(launcher ${CMAKE_COMMAND} -E env --unset=CCACHE_NOHASHDIR CCACHE_HASHDIR=1 ${VARNEXA_CCACHE})
  else()
    set(launcher "")
  endif()
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}" C_COMPILER_LAUNCHER "${launcher}")
endfunction()

# Unity builds: the sources of a module or a test program are compiled a few
# at a time in one translation unit, so the headers and templates they share
# are read and instantiated once per batch. A batch stays small, so a
# compiler error still points at a short list of files. Names private to one
# file must therefore differ from those of the other files of its module or
# program (the options are set at the top of this file).

# varnexa_unity(<target>): compiles the target's sources in unity batches.
function(varnexa_unity target)
  if(VARNEXA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VARNEXA_UNITY_BATCH_SIZE})
  endif()
endfunction()

# varnexa_test(<subsystem> SOURCES ... DEPS ... [SHARDS n] [TIMEOUT s]
# [CASE_TIMEOUT s]): the program links the shared test helpers
# (tests/support) besides its DEPS. It is registered with CTest as SHARDS
# tests (default 1), each running its share of the cases, so CTest spreads a
# long program over the cores. TIMEOUT bounds each shard (default 600 s);
# CASE_TIMEOUT bounds each test case inside it (default 120 s), and a case
# that overruns ends the program with its name (tests/support/watchdog.cpp).
function(varnexa_test subsystem)
  cmake_parse_arguments(ARG "" "SHARDS;TIMEOUT;CASE_TIMEOUT" "SOURCES;DEPS" ${ARGN})
  set(exe test_${subsystem})
  add_executable(${exe} ${ARG_SOURCES} ${VARNEXA_TEST_SUPPORT_SOURCES})
  target_compile_options(${exe} PRIVATE ${VARNEXA_WARNINGS} ${VARNEXA_TEST_CODE_OPTIONS})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vx_test_support GTest::gtest GTest::gtest_main)
  target_link_options(${exe} PRIVATE ${VARNEXA_FAST_LINK_OPTIONS})
  target_compile_definitions(${exe} PRIVATE VARNEXA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  varnexa_test_pch(${exe} ${ARG_DEPS})
  varnexa_unity(${exe})
  # The sources every program shares stay out of the batches: they are
  # compiled once per program, whatever its own files define.
  set_source_files_properties(${VARNEXA_TEST_SUPPORT_SOURCES} TARGET_DIRECTORY ${exe}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(NOT ARG_CASE_TIMEOUT)
    set(ARG_CASE_TIMEOUT 120)
  endif()
  # A process per shard, not per case: a sanitizer-instrumented process per
  # test case costs more than the cases themselves. The program's own output
  # names each failing case.
  varnexa_add_test_shards(${subsystem} ${exe} ${ARG_SHARDS} ${ARG_TIMEOUT} ${ARG_CASE_TIMEOUT}
                          "QT_QPA_PLATFORM=offscreen" --gtest_brief=1)
endfunction()

# varnexa_add_test_shards(<name> <exe> <shards> <timeout> <case timeout>
# <environment> <args>...): registers <exe> as <shards> CTest tests named
# <name> (one shard) or <name>.<i>of<shards>, with GoogleTest's sharding.
function(varnexa_add_test_shards name exe shards timeout case_timeout environment)
  set(env "${environment};VARNEXA_TEST_CASE_TIMEOUT=${case_timeout}")
  if(shards EQUAL 1)
    add_test(NAME ${name} COMMAND ${exe} ${ARGN})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${env}")
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    add_test(NAME ${name}.${n}of${shards} COMMAND ${exe} ${ARGN})
    set_tests_properties(${name}.${n}of${shards} PROPERTIES TIMEOUT ${timeout}
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# varnexa_test_pch(<target> <deps>...): the target compiles with the
# precompiled test header (tests/support/test_pch.h), built once and shared
# by every test program: the Qt one for programs that use Qt (whose flags
# differ), the plain one for the others.
function(varnexa_test_pch target)
  set(pch vx_test_pch)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^Qt6::")
      set(pch vx_test_pch_qt)
    endif()
  endforeach()
  if(NOT TARGET ${pch})
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
  # The Qt header was compiled with the macros of Qt's three modules, which
  # it must find defined again.
  if(pch STREQUAL "vx_test_pch_qt")
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
endfunction()

# varnexa_bench(<name> SOURCES ... DEPS ...): a Google Benchmark executable,
# built in CI but run only by hand.
function(varnexa_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_compile_options(bench_${name} PRIVATE ${VARNEXA_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_link_options(bench_${name} PRIVATE ${VARNEXA_FAST_LINK_OPTIONS})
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
    # The replay's main() is compiled once for all of them.
    if(NOT TARGET vx_fuzz_replay_main)
      add_library(vx_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
      set_target_properties(vx_fuzz_replay_main PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(vx_fuzz_replay_main PRIVATE ${VARNEXA_WARNINGS} ${VARNEXA_TEST_CODE_OPTIONS} -fPIE)
    endif()
    add_executable(${exe} ${ARG_SOURCES} $<TARGET_OBJECTS:vx_fuzz_replay_main>)
    target_compile_options(${exe} PRIVATE ${VARNEXA_TEST_CODE_OPTIONS})
  endif()
  target_compile_options(${exe} PRIVATE ${VARNEXA_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS})
  target_link_options(${exe} PRIVATE ${VARNEXA_FAST_LINK_OPTIONS})
  if(TARGET vx_fuzz_pch)
    target_precompile_headers(${exe} REUSE_FROM vx_fuzz_pch)
  endif()
  if(NOT VARNEXA_FUZZ AND VARNEXA_BUILD_TESTS)
    add_test(NAME fuzz_replay.${name} COMMAND ${exe} ${ARG_CORPUS})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
