# Writes a .def for DIGITACAM.dll from the ordinals in include/digitacam.h, so
# that the ordinals live in one place: the plug-in's import list, and (with
# CONTROL, the simulator's control exports by name after them) the
# simulator's export table.
#   cmake -DHEADER=<digitacam.h> [-DCONTROL=<names.txt>] -DOUTPUT=<def> -P digitacam_def.cmake
file(STRINGS "${HEADER}" ordinal_lines REGEX "^constexpr int32_t kOrdinal[A-Z][A-Za-z]* = [0-9]+;")
if(NOT ordinal_lines)
  message(FATAL_ERROR "No kOrdinal constants in ${HEADER}")
endif()

set(text "; Generated from include/digitacam.h")
if(CONTROL)
  string(APPEND text " and simcam/control_export_names.txt")
endif()
string(APPEND text ".\nLIBRARY \"DIGITACAM.dll\"\nEXPORTS\n")
foreach(line IN LISTS ordinal_lines)
  string(REGEX REPLACE "^constexpr int32_t kOrdinal([A-Za-z]+) = ([0-9]+);.*" "\\1 @\\2 NONAME" entry "${line}")
  string(APPEND text "${entry}\n")
endforeach()
if(CONTROL)
  file(STRINGS "${CONTROL}" control_lines)
  foreach(line IN LISTS control_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(APPEND text "${line}\n")
  endforeach()
endif()

# Rewritten only when it changes, so nothing is relinked for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
