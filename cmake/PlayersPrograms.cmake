# The players' programs of the win32 build, zt2019fix.exe and qrvdb.exe, come from a build of
# their own with the win32 thread model (cmake/mingw-i686-win32-threads.cmake), in
# build/win32/players. The tests need the posix thread model (GoogleTest's std::mutex), whose
# static runtime links the POSIX-thread library into every program, and with it imports that
# neither program uses and that look like another process's threads being taken over
# (SuspendThread, GetThreadContext, SetThreadContext) or the clock being set (SetSystemTime).
#
# Here the two are imported executables of the same names, so that the tests, the end-to-end
# suites and the ZIP take exactly the programs that players get. The target players_programs
# builds them; every build of this tree builds them again where their sources changed.
include(ExternalProject)
set(QRV_PLAYERS_PROGRAMS_IMPORTED ON)

set(QRV_PLAYERS_BINARY_DIR ${CMAKE_BINARY_DIR}/players)
set(players_zt2019fix ${QRV_PLAYERS_BINARY_DIR}/app/zt2019fix.exe)
set(players_qrvdb ${QRV_PLAYERS_BINARY_DIR}/tools/qrvdb/qrvdb.exe)

ExternalProject_Add(players_programs
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${QRV_PLAYERS_BINARY_DIR}
  PREFIX ${CMAKE_BINARY_DIR}/players-prefix
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686-win32-threads.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zt2019fix qrvdb
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${players_zt2019fix} ${players_qrvdb})

foreach(program zt2019fix qrvdb)
  add_executable(${program} IMPORTED GLOBAL)
  set_target_properties(${program} PROPERTIES IMPORTED_LOCATION ${players_${program}})
  add_dependencies(${program} players_programs)
endforeach()
