# Cross toolchain of the players' programs: cmake/mingw-i686.cmake with the win32 thread model,
# whose static runtime brings no POSIX-thread library and so none of its thread and clock
# imports.
set(QRV_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
