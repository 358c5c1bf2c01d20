# Read by ctest when it starts (through a directory's TEST_INCLUDE_FILES, see add_wine_gtest in
# cmake/wine.cmake): lists a Windows GoogleTest program's cases under Wine and adds one test per
# case. Where the program is missing, the case list cannot be had, or Wine cannot run, one test
# stands for the program and says why: failed for a missing or broken program, skipped where
# Wine cannot run here.

function(add_wine_case name)
  add_test("${name}" "${wine_run}" ${ARGN})
  set_tests_properties("${name}" PROPERTIES
    FIXTURES_REQUIRED wine ENVIRONMENT "WINE_TEST_PREFIX=${wine_prefix}" LABELS wine
    WORKING_DIRECTORY "${working_directory}" TIMEOUT ${test_timeout}
    SKIP_RETURN_CODE ${not_run_status} SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

function(add_standing_case why)
  add_test("${test_name}_NOT_LISTED" "${cmake_command}" -E echo "${why}")
  # A program that could not be listed is a fault, not a pass.
  set_tests_properties("${test_name}_NOT_LISTED" PROPERTIES WILL_FAIL TRUE LABELS wine)
endfunction()

if(NOT EXISTS "${test_program}")
  add_standing_case("${test_program} is not built")
  return()
endif()

execute_process(
  COMMAND "${cmake_command}" -E env "WINE_TEST_PREFIX=${wine_prefix}"
          "${wine_run}" "${test_program}" --gtest_list_tests
  WORKING_DIRECTORY "${working_directory}" RESULT_VARIABLE status OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors TIMEOUT 120)
if(status EQUAL not_run_status)
  # wine-run says why; the case prints it again when ctest runs it, and is skipped.
  add_wine_case("${test_name}_NOT_RUN" "${test_program}")
  return()
elseif(NOT status EQUAL 0)
  add_standing_case("listing the cases of ${test_program} under Wine failed (${status}): ${listing}${errors}")
  return()
endif()

string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)( *#.*)?$" AND NOT suite STREQUAL "")
    set(case "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_" AND NOT case MATCHES "^DISABLED_")
      add_wine_case("${test_name}.${suite}.${case}" "${test_program}"
                    "--gtest_filter=${suite}.${case}")
    endif()
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  add_standing_case("${test_program} listed no cases under Wine: ${listing}")
endif()
