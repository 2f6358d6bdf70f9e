# Writes a .def for DIGITACAM.dll from the ordinals in include/digitacam.h, so
# that the ordinals live in one place: the plug-in's import list, and (with
# CONTROL, the simulator's control exports by name after them, as the knobs'
# list include/simcam_control_knobs.h names them) the simulator's export
# table.
#   cmake -DHEADER=<digitacam.h> [-DCONTROL=<simcam_control_knobs.h>] -DOUTPUT=<def> -P digitacam_def.cmake
file(STRINGS "${HEADER}" ordinal_lines REGEX "^constexpr int32_t kOrdinal[A-Z][A-Za-z]* = [0-9]+;")
if(NOT ordinal_lines)
  message(FATAL_ERROR "No kOrdinal constants in ${HEADER}")
endif()

set(text "; Generated from include/digitacam.h")
if(CONTROL)
  string(APPEND text " and include/simcam_control_knobs.h")
endif()
string(APPEND text ".\nLIBRARY \"DIGITACAM.dll\"\nEXPORTS\n")
foreach(line IN LISTS ordinal_lines)
  string(REGEX REPLACE "^constexpr int32_t kOrdinal([A-Za-z]+) = ([0-9]+);.*" "\\1 @\\2 NONAME" entry "${line}")
  string(APPEND text "${entry}\n")
endforeach()
if(CONTROL)
  file(STRINGS "${CONTROL}" knob_lines REGEX "^SIMCAM_KNOB\\(")
  if(NOT knob_lines)
    message(FATAL_ERROR "No SIMCAM_KNOB entries in ${CONTROL}")
  endif()
  foreach(line IN LISTS knob_lines)
    string(REGEX REPLACE "^SIMCAM_KNOB\\([^,]+, *([A-Za-z_][A-Za-z0-9_]*),.*" "\\1" name "${line}")
    string(APPEND text "${name}\n")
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
