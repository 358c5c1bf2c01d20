# Wine as a second Windows for the tests: Windows programs run under it, in a prefix of the
# build's own, through scripts/wine-run.sh. Both builds may include this; they share one prefix.
#
#   add_wine_test(NAME name COMMAND program.exe [args...] [WORKING_DIRECTORY dir])
#       a test that runs a Windows program under Wine; passes on exit status 0
#   add_wine_gtest(NAME name EXECUTABLE program.exe [WORKING_DIRECTORY dir])
#       one test per GoogleTest case of a Windows test program, listed when ctest starts
#   wine_test_properties(test...)
#       gives tests made otherwise (a Linux test that starts wine-run.sh itself) what a Wine
#       test needs: the running server, the prefix, the "wine" label, skipped on status 77
#
# Every such test needs the fixture `wine`: `wine_start` makes the prefix (once, `wineboot -i`),
# starts one Wine server that stays up for the whole run and checks that a 32-bit Windows
# program runs; `wine_stop` stops the server at the end. Where Wine cannot run, `wine_start`
# and every Wine test end as skipped with the reason (`wine-run: not run: ...`), never passed.
include_guard(GLOBAL)

set(WINE_TEST_PREFIX ${PROJECT_SOURCE_DIR}/build/windows/wine-prefix
    CACHE PATH "The Wine prefix the tests run Windows programs in (made on first use)")
set(WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
set(WINE_NOT_RUN_STATUS 77)
set(WINE_TEST_TIMEOUT 120)
set(WINE_TEST_ENVIRONMENT WINE_TEST_PREFIX=${WINE_TEST_PREFIX})

add_test(NAME wine_start COMMAND ${WINE_RUN} start)
add_test(NAME wine_stop COMMAND ${WINE_RUN} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(wine_start wine_stop PROPERTIES
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" SKIP_RETURN_CODE ${WINE_NOT_RUN_STATUS} LABELS wine
  RESOURCE_LOCK wine_server)

function(wine_test_properties)
  set_tests_properties(${ARGN} PROPERTIES
    FIXTURES_REQUIRED wine ENVIRONMENT "${WINE_TEST_ENVIRONMENT}"
    SKIP_RETURN_CODE ${WINE_NOT_RUN_STATUS} LABELS wine TIMEOUT ${WINE_TEST_TIMEOUT})
endfunction()

function(add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;WORKING_DIRECTORY" "COMMAND")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${WINE_RUN} ${arg_COMMAND}
           WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  wine_test_properties(${arg_NAME})
endfunction()

# The cases are listed under Wine when ctest reads the tests (as gtest_discover_tests does in
# PRE_TEST mode), so a rebuilt program needs no new configure step. Each case runs in a process
# of its own; GoogleTest's "[  SKIPPED ]" reads as skipped.
function(add_wine_gtest)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;EXECUTABLE;WORKING_DIRECTORY" "")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME}_wine_tests.cmake)
  file(WRITE ${include_file}
       "set(wine_run [==[${WINE_RUN}]==])\n"
       "set(wine_prefix [==[${WINE_TEST_PREFIX}]==])\n"
       "set(test_program [==[${arg_EXECUTABLE}]==])\n"
       "set(test_name [==[${arg_NAME}]==])\n"
       "set(working_directory [==[${arg_WORKING_DIRECTORY}]==])\n"
       "set(cmake_command [==[${CMAKE_COMMAND}]==])\n"
       "set(not_run_status ${WINE_NOT_RUN_STATUS})\n"
       "set(test_timeout ${WINE_TEST_TIMEOUT})\n"
       "include([==[${PROJECT_SOURCE_DIR}/cmake/wine_gtest_cases.cmake]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
