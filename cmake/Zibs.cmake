# ZIBS_FUZZ (clang only): instrument every library for libFuzzer's coverage so that the
# fuzz_<name> binaries see inside the parsers they drive (the "fuzz" preset sets it).
# Undefined behaviour does not recover, so libFuzzer stops on it and keeps the input.
option(ZIBS_FUZZ "Instrument all code for libFuzzer (clang)" OFF)
if(ZIBS_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # Checksums of formats that have them are not checked, so changed inputs get past them.
  add_compile_definitions(ZIBS_FUZZING)
  add_link_options(-fsanitize=address,undefined)
endif()

# zibs_library(<name> [DEPS <targets>...])
#   One library per source folder: every .cpp directly in the calling folder.
#   Headers are reached from the src/ root: #include "runtime/String.h".
function(zibs_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zibs_test(<label> [TIMEOUT <seconds>] [CASES <regex>] [TSAN_SOURCES <files>...] [TSAN_LIBS <targets>...]
#           [EXCLUDE <files>...] LIBS <targets>...)
#   One GoogleTest binary per subsystem: every .cpp directly in the calling folder,
#   registered with ctest under the label. TSAN_SOURCES: the ThreadSanitizer build
#   (ZIBS_TSAN) of a binary of which only the threaded tests run there compiles only these
#   files of the folder; TSAN_LIBS, when given, are the libraries those files need there
#   (instead of LIBS), so that the ThreadSanitizer tree compiles no others. EXCLUDE: files
#   of the folder the binary does not compile itself (a fixture other binaries share,
#   compiled once into a library of its own).
#   The binary's tests: one per test suite (zibs_discover_suites); CASES: the cases that
#   stay tests of their own (whole-program runs, which ctest should spread over its jobs).
function(zibs_test label)
  cmake_parse_arguments(ARG "" "TIMEOUT;CASES" "LIBS;TSAN_SOURCES;TSAN_LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(ZIBS_TSAN AND ARG_TSAN_SOURCES)
    list(TRANSFORM ARG_TSAN_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    if(ARG_TSAN_LIBS)
      set(ARG_LIBS ${ARG_TSAN_LIBS})
    endif()
  endif()
  set(target test_${label})
  # A test folder whose first test file is still being written must not break configure:
  # its binary is built from an empty file and registers no tests.
  if(NOT sources)
    message(STATUS "zibs_test(${label}): no test sources yet")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/no_tests_yet.cpp)
    if(NOT EXISTS ${sources})
      file(WRITE ${sources} "// ${label} has no test sources yet.\n")
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} zibs_testsupport GTest::gtest GTest::gtest_main)
    return()
  endif()
  # Whole-program runs under the sanitizers may take longer than the runner's default limit.
  set(timeout_property)
  if(ARG_TIMEOUT)
    set(timeout_property TIMEOUT ${ARG_TIMEOUT})
  endif()
  add_executable(${target} ${sources})
  # In a unity build all of a test binary's files make one unit: each further unit of the
  # same binary parsed and generated the test framework's, the standard library's and the
  # tested headers' templates again (the App tests: 239 CPU seconds as one unit, 295 as two).
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zibs_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  zibs_discover_suites(${target} CASES "${ARG_CASES}" PROPERTIES LABELS ${label} ${timeout_property})
endfunction()

# zibs_discover_suites(<target> [CASES <regex>] PROPERTIES <properties>...)
#   Registers a GoogleTest binary's tests when ctest runs (cmake/ZibsSuites.cmake): one
#   ctest test per test suite ("Suite", "Prefix/Suite"), running its cases in one process
#   from the calling folder's build folder, each with the given properties. A long case
#   (listed in scripts/test-costs.txt), one whose "Suite.Case" CASES matches, and a
#   disabled one stay tests of their own, named "Suite.Case" as gtest_discover_tests names
#   them. One case runs alone with `ctest -R '^Suite$'` and the binary's
#   --gtest_filter=Suite.Case, or as before if it is one of those.
#   The ThreadSanitizer build keeps a test per case: scripts/test picks single cases there.
#   ZIBS_TEST_PER_CASE=ON gives every build a test (and a process) per case.
option(ZIBS_TEST_PER_CASE "One ctest test per GoogleTest case rather than per test suite" OFF)
function(zibs_discover_suites target)
  cmake_parse_arguments(ARG "" "CASES" "PROPERTIES" ${ARGN})
  if(ZIBS_TSAN OR ZIBS_TEST_PER_CASE)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      # Listing the tests of a large binary takes seconds on a loaded machine.
      DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ${ARG_PROPERTIES})
    return()
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  # The tests are listed again when the binary, this file, the script or the recorded costs
  # change.
  string(CONCAT content
    "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
    "  if(NOT EXISTS [==[${base}_tests.cmake]==] OR\n"
    "     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR\n"
    "     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/scripts/test-costs.txt]==] OR\n"
    "     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/cmake/ZibsSuites.cmake]==] OR\n"
    "     NOT [==[${base}_tests.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include([==[${PROJECT_SOURCE_DIR}/cmake/ZibsSuites.cmake]==])\n"
    "    zibs_discover_suites_impl(EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
    "      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] CTEST_FILE [==[${base}_tests.cmake]==]\n"
    # Listing the tests of a large binary takes seconds on a loaded machine.
    "      DISCOVERY_TIMEOUT 60 COSTS_FILE [==[${PROJECT_SOURCE_DIR}/scripts/test-costs.txt]==]\n"
    "      CASES_REGEX [==[${ARG_CASES}]==] PROPERTIES [==[${ARG_PROPERTIES}]==])\n"
    "  endif()\n"
    "  include([==[${base}_tests.cmake]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# zibs_sanitizer_defaults()
#   Called once, after every folder has been added: in the sanitizer build every executable
#   (the program, each test binary, each tool) links the sanitizers' defaults of
#   src/main/SanitizerOptions.cpp, so that no process of the build, and no new one, runs
#   without them.
function(zibs_sanitizer_defaults)
  add_library(zibs_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/src/main/SanitizerOptions.cpp)
  zibs_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:zibs_sanitizer_defaults>)
    endif()
  endforeach()
endfunction()

# zibs_targets_below(<dir> <out-var>)
#   The targets defined in the folder <dir> (already added) and every folder below it.
function(zibs_targets_below dir out)
  set(all "")
  set(dirs ${dir})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# zibs_fuzzer(<name> SOURCE <file> LIBS <targets>... CORPUS <dirs>... [DEPENDS <targets>...]
#             [OWN_REPLAY])
#   With clang and ZIBS_FUZZ (the fuzz preset): a libFuzzer binary fuzz_<name>; the other
#   clang builds, whose libraries carry no coverage instrumentation, build none. With any
#   compiler: the harness replays its seed corpus as the ordinary test fuzz_corpus_<name>. Each harness is compiled on its
#   own (the object library replay_<name>, where LLVMFuzzerTestOneInput is named
#   zibs_replay_<name>) and linked into one binary, replay_corpus, that runs the harness its
#   first argument names (zibs_fuzz_replays(), called by fuzz/CMakeLists.txt). OWN_REPLAY:
#   a harness that sets a process-wide sanitizer hook is linked into a binary of its own,
#   replay_<name>_corpus, so that the hook reaches no other harness.
function(zibs_fuzzer name)
  cmake_parse_arguments(ARG "OWN_REPLAY" "SOURCE" "LIBS;CORPUS;DEPENDS" ${ARGN})
  if(ZIBS_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(fuzz_${name} ${ARG_SOURCE})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  endif()
  if(ZIBS_TESTS)
    add_library(replay_${name} OBJECT ${ARG_SOURCE})
    target_compile_definitions(replay_${name} PRIVATE LLVMFuzzerTestOneInput=zibs_replay_${name})
    # Like the tests' own code, the harness is compiled without optimisation in the Debug
    # presets; the parsers it drives keep their flags and every check.
    target_compile_options(replay_${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
    target_link_libraries(replay_${name} PRIVATE ${ARG_LIBS})
    if(ARG_OWN_REPLAY)
      _zibs_replay_binary(replay_${name}_corpus "${name}" "${ARG_LIBS}" "${ARG_DEPENDS}")
      set(binary replay_${name}_corpus)
    else()
      set_property(GLOBAL APPEND PROPERTY ZIBS_REPLAY_HARNESSES ${name})
      set_property(GLOBAL APPEND PROPERTY ZIBS_REPLAY_LIBS ${ARG_LIBS})
      set_property(GLOBAL APPEND PROPERTY ZIBS_REPLAY_DEPENDS ${ARG_DEPENDS})
      set(binary replay_corpus)
    endif()
    add_test(NAME fuzz_corpus_${name} COMMAND ${binary} ${name} ${ARG_CORPUS})
    set_tests_properties(fuzz_corpus_${name} PROPERTIES LABELS fuzz)
  endif()
endfunction()

# zibs_fuzz_replays()
#   Called once, after every harness: the binary replay_corpus of the harnesses that share it.
function(zibs_fuzz_replays)
  get_property(harnesses GLOBAL PROPERTY ZIBS_REPLAY_HARNESSES)
  get_property(libs GLOBAL PROPERTY ZIBS_REPLAY_LIBS)
  get_property(depends GLOBAL PROPERTY ZIBS_REPLAY_DEPENDS)
  if(harnesses)
    _zibs_replay_binary(replay_corpus "${harnesses}" "${libs}" "${depends}")
  endif()
endfunction()

# A replay binary of the harnesses' objects, the driver (fuzz/replay_main.cpp, compiled
# once) and the table of the harnesses' names the driver looks its first argument up in.
function(_zibs_replay_binary target harnesses libs depends)
  if(NOT TARGET zibs_fuzz_replay_main)
    add_library(zibs_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  set(declarations "")
  set(entries "")
  set(objects "")
  foreach(h IN LISTS harnesses)
    string(APPEND declarations "extern \"C\" int zibs_replay_${h}(const uint8_t* data, size_t size);\n")
    string(APPEND entries "    {\"${h}\", zibs_replay_${h}},\n")
    list(APPEND objects $<TARGET_OBJECTS:replay_${h}>)
  endforeach()
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT "// The harnesses of ${target}: written by cmake/Zibs.cmake.\n#include <cstddef>\n#include <cstdint>\n\n#include \"replay_main.h\"\n\n${declarations}\nconst ReplayHarness kReplayHarnesses[] = {\n${entries}};\nconst size_t kReplayHarnessCount = sizeof(kReplayHarnesses) / sizeof(kReplayHarnesses[0]);\n")
  add_executable(${target} ${table} ${objects} $<TARGET_OBJECTS:zibs_fuzz_replay_main>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  list(REMOVE_DUPLICATES libs)
  target_link_libraries(${target} PRIVATE ${libs})
  if(depends)
    list(REMOVE_DUPLICATES depends)
    add_dependencies(${target} ${depends})
  endif()
endfunction()
