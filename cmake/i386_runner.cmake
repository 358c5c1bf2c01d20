# Decides once, at configure time, how this build's i386 programs run: directly
# where the machine runs them (a kernel with IA32 emulation), else under
# qemu-i386. Everything that starts one of them takes the decision from here:
#   CMAKE_CROSSCOMPILING_EMULATOR   ctest and test discovery (empty when native)
#   I386_RUNNER_PREFIX              what the tests put before a program they start
#   <build>/run-i386 PROGRAM ARGS   for the scripts, the benchmarks and a user's commands
#   I386_RUNNER_LABEL               the label every i386 test carries in ctest's summary
# I386_RUNNER (cache variable, or the environment variable of that name at
# configure time) is "auto", "native" or "qemu"; "qemu" forces the emulator.
set(I386_RUNNER "auto" CACHE STRING "How i386 programs run: auto, native or qemu")
set_property(CACHE I386_RUNNER PROPERTY STRINGS auto native qemu)
if(DEFINED ENV{I386_RUNNER} AND NOT "$ENV{I386_RUNNER}" STREQUAL "")
  set(I386_RUNNER "$ENV{I386_RUNNER}" CACHE STRING "How i386 programs run: auto, native or qemu" FORCE)
endif()
if(NOT I386_RUNNER MATCHES "^(auto|native|qemu)$")
  message(FATAL_ERROR "I386_RUNNER is '${I386_RUNNER}'; it takes auto, native or qemu")
endif()

# Builds the probe with this build's compiler and flags, runs it directly and
# sets `out` to "native" or to why it could not run natively.
function(probe_native_i386 out)
  set(probe_dir ${PROJECT_BINARY_DIR}/i386_probe)
  try_compile(built ${probe_dir}/build
              SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/i386_probe/probe.c
              COPY_FILE ${probe_dir}/probe
              OUTPUT_VARIABLE compile_output)
  if(NOT built)
    set(${out} "the probe did not build" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${probe_dir}/probe RESULT_VARIABLE status OUTPUT_VARIABLE said
                  ERROR_VARIABLE said TIMEOUT 20)
  string(STRIP "${said}" said)
  if(status EQUAL 0 AND said STREQUAL "native")
    set(${out} "native" PARENT_SCOPE)
  else()
    set(${out} "a built i386 program did not run natively (${status}: ${said})" PARENT_SCOPE)
  endif()
endfunction()

if(I386_RUNNER STREQUAL "qemu")
  set(runs_native FALSE)
  set(why "I386_RUNNER=qemu")
else()
  probe_native_i386(probe)
  if(probe STREQUAL "native")
    set(runs_native TRUE)
  elseif(I386_RUNNER STREQUAL "native")
    message(FATAL_ERROR "I386_RUNNER=native, but ${probe}")
  else()
    set(runs_native FALSE)
    set(why "${probe}")
  endif()
endif()

if(runs_native)
  unset(CMAKE_CROSSCOMPILING_EMULATOR)
  set(I386_RUNNER_PREFIX "")
  set(I386_RUNNER_LABEL "i386-native")
  set(run_line "exec \"$@\"")
  message(STATUS "i386 programs run: natively")
else()
  find_program(QEMU_I386 qemu-i386)
  if(NOT QEMU_I386)
    message(FATAL_ERROR "i386 programs cannot run: ${why}, and qemu-i386 is missing "
                        "(scripts/setup.sh installs it)")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_I386})
  set(I386_RUNNER_PREFIX "${QEMU_I386} ")
  set(I386_RUNNER_LABEL "i386-qemu")
  set(run_line "exec '${QEMU_I386}' \"$@\"")
  message(STATUS "i386 programs run: under qemu-i386 (${why})")
endif()

file(WRITE ${PROJECT_BINARY_DIR}/run-i386
     "#!/bin/sh\n# Starts an i386 program of this build as the configure step decided.\n${run_line}\n")
file(CHMOD ${PROJECT_BINARY_DIR}/run-i386
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
