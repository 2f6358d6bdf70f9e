# Flags for what is shipped: the plug-in's code and the two binaries in the
# package (Tessaly.tpx, tessaly-host.exe).

# The plug-in throws nothing and catches nothing. Built without exception
# support, its noexcept functions need no personality routine, so libstdc++'s
# exception runtime, the unwinder and (with the -posix compilers) winpthread
# stay out of the module, and with them imports that older Windows lacks.
# Every target the module is made of is marked with this; the test programs
# that link the plug-in's code keep their own flags (GoogleTest needs
# exceptions).
#
# It is stack-protected in every build: each function with a local array or
# an address-taken local checks a guard word before it returns, and ends the
# process when an overrun has changed it. The guard and the routine that ends
# the process are the module's own (frame/stack_guard.cpp); only the compile
# option is given, never the link option, which would bring in libssp.
function(tessaly_plugin_code target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
                         -fstack-protector-strong)
endfunction()

# A binary of the package: its image header carries the project's
# major.minor version. CMake's link rule writes its own image-version flags
# (0.0 unless the VERSION property is set, which would also rename an
# executable to NAME-VERSION behind a symlink); flags among the libraries come
# after them and win.
# Its debug information goes to NAME.debug beside it, named in the image's
# .gnu_debuglink so that a debugger or addr2line can still resolve a crash
# address; both run in the output folder, so the link holds the bare file
# name. The release image is stripped of its symbols as well.
function(tessaly_shipped_binary target)
  target_link_libraries(${target} PRIVATE
    -Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR})
  if(TESSALY_RELEASE)
    tessaly_split_debug_info(${target} --strip-all)
  else()
    tessaly_split_debug_info(${target} --strip-debug)
  endif()
endfunction()

# Off the image in every build, not only the release's: Wine maps a whole
# image when it loads it, and the build tree's tool carried some 20 MB of
# debug information, which made every call of the launcher a tenth of a
# second slower and its working set 27 MB larger. Wine's own backtraces name
# no function from the image's debug information either way.
function(tessaly_split_debug_info target strip)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} ${strip} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Splitting the debug information off $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()
