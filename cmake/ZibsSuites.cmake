# Run by ctest before it runs the tests (see zibs_discover_suites in Zibs.cmake): lists a
# GoogleTest binary's cases and writes one ctest test per test suite, which runs the suite's
# cases in one process (--gtest_filter=Suite.*). Starting a sanitizer-built binary costs
# about as much as a small case, so a process per case doubled the CPU of the small tests.
#
# A case stays a test of its own, under the name a process per case gave it
# ("Suite.Case", "Prefix/Suite.Case/Value"), and is filtered out of its suite's run when
#   - its name is listed in COSTS_FILE (scripts/test-costs.txt: the long ones, whose own
#     process costs little beside them and which ctest should start first and in parallel);
#   - or CASES_REGEX matches "Suite.Case" (the suites of whole-program runs);
#   - or it is disabled (it is listed as a disabled test, as before).
# A suite test is skipped only when its run passed no case and every case it ran skipped;
# a failing case names itself in gtest's output ("[  FAILED  ] Suite.Case").

function(zibs_suites_add_command name)
  set(args "")
  foreach(arg IN LISTS ARGN)
    if(arg MATCHES "[^-./:a-zA-Z0-9_]")
      string(APPEND args " [==[${arg}]==]")
    else()
      string(APPEND args " ${arg}")
    endif()
  endforeach()
  string(APPEND script "${name}(${args})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

function(zibs_discover_suites_impl)
  cmake_parse_arguments(_ "" "EXECUTABLE;WORKING_DIR;CTEST_FILE;DISCOVERY_TIMEOUT;COSTS_FILE;CASES_REGEX" "PROPERTIES" ${ARGN})
  execute_process(COMMAND "${__EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${__WORKING_DIR}" TIMEOUT ${__DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Error listing the tests of ${__EXECUTABLE}: ${result}\n${output}")
  endif()
  set(listed_alone "")
  if(__COSTS_FILE AND EXISTS "${__COSTS_FILE}")
    file(STRINGS "${__COSTS_FILE}" cost_lines REGEX "^[^# ]+\\.[^ ]+ [0-9]+ ")
    foreach(line IN LISTS cost_lines)
      string(REGEX REPLACE " .*" "" name "${line}")
      list(APPEND listed_alone "${name}")
    endforeach()
  endif()

  # Names with [ ] or ; would break the list handling below: stand-ins while parsing.
  string(REPLACE "[" "__osb" output "${output}")
  string(REPLACE "]" "__csb" output "${output}")
  string(REPLACE ";" "__semi" output "${output}")
  string(REPLACE "\n" ";" output "${output}")

  set(script "")
  set(suites "")
  foreach(line IN LISTS output)
    if(line STREQUAL "" OR line MATCHES "gtest_main\\.cc")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      if(line MATCHES "#")
        string(REGEX REPLACE "/.*" "" pretty_suite "${line}")
        string(REGEX REPLACE ".*/[0-9]+[ .#]+TypeParam = (.*)" "<\\1>" type_parameter "${line}")
      else()
        set(pretty_suite "${suite}")
        set(type_parameter "")
      endif()
      string(REGEX REPLACE "^DISABLED_" "" pretty_suite "${pretty_suite}")
      continue()
    endif()
    string(STRIP "${line}" test)
    if(test MATCHES "#")
      string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" pretty_test "${test}")
    else()
      set(pretty_test "${test}")
    endif()
    string(REGEX REPLACE "^DISABLED_" "" pretty_test "${pretty_test}")
    string(REGEX REPLACE " +#.*" "" test "${test}")
    set(name "${pretty_suite}.${pretty_test}${type_parameter}")
    foreach(var name suite test)
      string(REPLACE "__osb" "[" ${var} "${${var}}")
      string(REPLACE "__csb" "]" ${var} "${${var}}")
      string(REPLACE "__semi" ";" ${var} "${${var}}")
    endforeach()

    set(disabled FALSE)
    if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
      set(disabled TRUE)
    endif()
    set(alone ${disabled})
    if(NOT alone AND __CASES_REGEX AND "${suite}.${test}" MATCHES "${__CASES_REGEX}")
      set(alone TRUE)
    endif()
    if(NOT alone)
      list(FIND listed_alone "${name}" listed)
      if(listed GREATER -1)
        set(alone TRUE)
      endif()
    endif()
    if(alone)
      zibs_suites_add_command(add_test "${name}" "${__EXECUTABLE}" "--gtest_filter=${suite}.${test}"
        --gtest_also_run_disabled_tests)
      if(disabled)
        zibs_suites_add_command(set_tests_properties "${name}" PROPERTIES DISABLED TRUE)
      endif()
      zibs_suites_add_command(set_tests_properties "${name}" PROPERTIES
        WORKING_DIRECTORY "${__WORKING_DIR}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ${__PROPERTIES})
      if(NOT disabled)
        # Left out of its suite's run.
        string(MAKE_C_IDENTIFIER "${suite}" key)
        list(APPEND "alone_${key}" "${suite}.${test}")
      endif()
    else()
      string(MAKE_C_IDENTIFIER "${suite}" key)
      if(NOT DEFINED "pretty_${key}")
        list(APPEND suites "${suite}")
        set("pretty_${key}" "${pretty_suite}")
        if(type_parameter)
          # A typed suite's instances share their pretty name: each keeps its own.
          set("pretty_${key}" "${suite}")
        endif()
      endif()
    endif()
  endforeach()

  foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(filter "${suite}.*")
    if(DEFINED "alone_${key}")
      list(JOIN "alone_${key}" ":" left_out)
      string(APPEND filter "-${left_out}")
    endif()
    zibs_suites_add_command(add_test "${pretty_${key}}" "${__EXECUTABLE}" "--gtest_filter=${filter}")
    # Skipped only if nothing passed and the summary's list of skipped cases is not
    # followed by one of failed cases (a line that starts with "[", below written as the
    # characters other than "[": a bracket would unbalance the list of properties).
    zibs_suites_add_command(set_tests_properties "${pretty_${key}}" PROPERTIES
      WORKING_DIRECTORY "${__WORKING_DIR}"
      SKIP_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*([ -Z\\-~\n]|$)"
      ${__PROPERTIES})
  endforeach()
  file(WRITE "${__CTEST_FILE}" "${script}")
endfunction()
