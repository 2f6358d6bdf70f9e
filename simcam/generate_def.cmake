# Writes the simulator's export table: the camera library's operations at
# their ordinals, exactly as camera/digitacam.def lists them (so the ordinals
# live in one place), followed by the control exports by name.
#   cmake -DOPERATIONS=<digitacam.def> -DCONTROL=<names.txt> -DOUTPUT=<def> -P generate_def.cmake
file(STRINGS "${OPERATIONS}" operation_lines)
file(STRINGS "${CONTROL}" control_lines)

set(text "; Generated from camera/digitacam.def and simcam/control_export_names.txt.\n")
string(APPEND text "LIBRARY \"DIGITACAM.dll\"\nEXPORTS\n")
foreach(line IN LISTS operation_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^;" OR line MATCHES "^(LIBRARY|EXPORTS)")
    continue()
  endif()
  string(APPEND text "${line}\n")
endforeach()
foreach(line IN LISTS control_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(APPEND text "${line}\n")
endforeach()

# Rewritten only when it changes, so the library is not relinked for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
