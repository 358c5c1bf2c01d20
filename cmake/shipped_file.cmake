# The files a player gets (the plug-ins and the tools' .exe files) are built the same on every
# machine and in every folder, so anyone can check that a published file comes from a commit:
# no time stamps (the PE header's and the export table's), no build paths, and only the code a
# program reaches (the static C++ runtime brings much that the tools never call).
# Debug information goes with the symbols into the symbol file, so a crash address turns into a
# function and a line: -g1 gives the functions, the line tables and what was inlined where (no
# local variables, at 40 % of -g's size and build time). GCC makes the same code with it.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build
                    -ffunction-sections -fdata-sections -g1)
set(SHIPPED_LINK_OPTIONS -Wl,--no-insert-timestamp -Wl,--gc-sections)

# Where a shipped file's symbols go: beside the bin folder, so that nothing taking bin/ for the
# release picks them up. The stand-in's symbol lookup finds them there.
set(SYMBOLS_DIR ${PROJECT_BINARY_DIR}/symbols)

set(RELEASE_PRODUCT "Orvane and Brenmoth")
set(RELEASE_COPYRIGHT "Copyright (C) 2027 the Orvane and Brenmoth developers")

# Makes `target` a shipped file: a version resource saying what it is, a build id, and, right
# after the link, its symbols and debug sections moved to symbols/NAME.debug, so the file a player
# gets carries neither.
# The build id is a CodeView record in the PE debug directory (the `.buildid` section, which is
# not a debug section and stays in the stripped file); the linker derives it from the linked
# file's content alone, so it stays reproducible, and `objcopy --only-keep-debug` keeps it in the
# symbol file. Both files carrying it is what ties a crash address in a player's file to the
# symbol file that names it (scripts/where.sh).
function(ship_file target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(FILE_TYPE VFT_APP)
  else()
    set(FILE_TYPE VFT_DLL)
  endif()
  set(FILE_DESCRIPTION "${description}")
  set(FILE_NAME $<TARGET_FILE_NAME:${target}>)
  set(INTERNAL_NAME ${target})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc
       INPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  target_link_options(${target} PRIVATE -Wl,--build-id)

  # objcopy would stamp its output with the time of day; SOURCE_DATE_EPOCH=0 keeps the link's 0.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SYMBOLS_DIR}
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}>
            ${SYMBOLS_DIR}/$<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${objcopy} --strip-all $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
