# Makes an import library from a .def with dlltool, so that a module binds the
# named DLL exactly as the .def says (by ordinal for NONAME entries).
function(tessaly_import_library target def dll)
  set(lib ${CMAKE_BINARY_DIR}/importlibs/lib${target}.a)
  add_custom_command(
    OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/importlibs
    COMMAND ${CMAKE_DLLTOOL} -d ${def} -D ${dll} -l ${lib} -k
    DEPENDS ${def}
    COMMENT "Import library for ${dll}")
  add_custom_target(${target}_gen DEPENDS ${lib})
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib})
  add_dependencies(${target} ${target}_gen)
endfunction()
