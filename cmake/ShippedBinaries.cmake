# Flags for what is shipped: the plug-in's code and the two binaries in the
# package (Tessaly.tpx, tessaly-host.exe).

# The plug-in throws nothing and catches nothing. Built without exception
# support, its noexcept functions need no personality routine, so libstdc++'s
# exception runtime, the unwinder and (with the -posix compilers) winpthread
# stay out of the module, and with them imports that older Windows lacks.
# Every target the module is made of is marked with this; the test programs
# that link the plug-in's code keep their own flags (GoogleTest needs
# exceptions).
function(tessaly_plugin_code target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
endfunction()

# A binary of the package: its image header carries the project's
# major.minor version (CMake turns VERSION into ld's image-version options).
function(tessaly_shipped_binary target)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
endfunction()
