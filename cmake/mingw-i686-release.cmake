# The release build: the win32 thread-model compilers. Their libstdc++ needs no
# winpthread, whose imports (GetTickCount64 among them) would keep the host
# tool off Windows XP. The tests need the posix ones and are off in this build.
set(TESSALY_THREAD_MODEL win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
