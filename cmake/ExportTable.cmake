# Links a module with its export table (a .def). The .def is named on the link
# line by its path inside the build folder, where Ninja runs every link: CMake
# escapes a '$' in a link item's full path twice, so a checkout or build path
# holding one named a file that does not exist. A .def outside the build
# folder is copied in first.
function(tessaly_export_table target def)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${def}" NORMALIZE inside)
  if(NOT inside)
    get_filename_component(name "${def}" NAME)
    set(copy "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    configure_file("${def}" "${copy}" COPYONLY)
    set(def "${copy}")
  endif()
  # A generated .def stays among the target's sources, so that it is made
  # before the link, but is not passed to the link again by its full path.
  target_sources(${target} PRIVATE "${def}")
  set_source_files_properties("${def}" PROPERTIES HEADER_FILE_ONLY ON)
  file(RELATIVE_PATH relative "${CMAKE_BINARY_DIR}" "${def}")
  target_link_options(${target} PRIVATE "${relative}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${def}")
endfunction()
