# Cross toolchain: 32-bit Windows with MinGW-w64. The thread model is posix unless
# QRV_MINGW_THREADS says win32 (cmake/mingw-i686-win32-threads.cmake): the tests need the posix
# one, for GoogleTest's std::mutex; the players' programs, which start no thread, are built
# with the win32 one, whose runtime has no POSIX-thread library (cmake/PlayersPrograms.cmake).
if(NOT QRV_MINGW_THREADS)
  set(QRV_MINGW_THREADS posix)
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-${QRV_MINGW_THREADS})
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-${QRV_MINGW_THREADS})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Every .exe and .dll carries its own runtime, so it runs from any folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
