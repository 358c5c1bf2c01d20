# Builds the C++ source that holds the replay page's own files as strings:
#   cmake -DOUTPUT=file.cpp -DTEMPLATE=page.html -DSTYLE=page.css
#         -DSCRIPTS=a.js|b.js|... -P embed_replay_page.cmake
# The scripts are joined in the order given. Each text becomes one raw
# string literal, so it must not hold the literal's closing mark; a script
# must not hold "</script", which would end the page's script element early.
set(delimiter "replay")

function(read_text file out)
  file(READ "${file}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds )${delimiter}\", which would end its string early")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_text("${TEMPLATE}" page)
read_text("${STYLE}" style)
string(REPLACE "|" ";" script_files "${SCRIPTS}")
set(script "'use strict';\n")
foreach(file IN LISTS script_files)
  read_text("${file}" text)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</script" early_end)
  if(NOT early_end EQUAL -1)
    message(FATAL_ERROR "${file} holds </script, which would end the page's script early")
  endif()
  get_filename_component(name "${file}" NAME)
  string(APPEND script "// ---- ${name}\n${text}\n")
endforeach()

file(WRITE "${OUTPUT}.new"
"// Made at build time from host_sim/drive/replay/ by cmake/embed_replay_page.cmake.
#include \"host_sim/drive/replay_files.h\"

namespace hostsim::drive {

const char* const kReplayTemplate = R\"${delimiter}(${page})${delimiter}\";
const char* const kReplayStyle = R\"${delimiter}(${style})${delimiter}\";
const char* const kReplayScript = R\"${delimiter}((function () {
${script}})();
)${delimiter}\";

}  // namespace hostsim::drive
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
