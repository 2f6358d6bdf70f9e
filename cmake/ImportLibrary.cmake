# Makes an import library from a .def with dlltool, so that a module binds the
# named DLL exactly as the .def says (by ordinal for NONAME entries).
function(tessaly_import_library target def dll)
  set(lib ${CMAKE_BINARY_DIR}/importlibs/lib${target}.a)
  # dlltool names the library's members after its output path: run it in the
  # library's folder with a bare name, so no build path lands in the binary.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/importlibs)
  add_custom_command(
    OUTPUT ${lib}
    COMMAND ${CMAKE_DLLTOOL} -d ${def} -D ${dll} -l lib${target}.a -k
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/importlibs
    DEPENDS ${def}
    COMMENT "Import library for ${dll}"
    VERBATIM)
  add_custom_target(${target}_gen DEPENDS ${lib})
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib})
  add_dependencies(${target} ${target}_gen)
endfunction()
