# The players' ZIP: zt2019fix.exe, qrvdb.exe, their SHA256SUMS and the players' texts (readme,
# licence, changes, the notices of the compiler's runtime in the programs), made in the win32
# build with
#   cmake --build build/win32 --target package
# It is reproducible: the programs carry no link time, and the archive is written by
# cmake/players_zip.py with fixed entry times, order and permissions. The texts' names start
# with zt2019fix-, so that a player who unpacks the ZIP into the game folder, as the readme
# says, replaces none of the game's own files.
if(NOT WIN32)
  return()
endif()

set(players_programs zt2019fix qrvdb)
if(NOT QRV_PLAYERS_PROGRAMS_IMPORTED)
  # Where the programs are built (the players' build): they carry no symbols and no debug
  # sections (the static runtime brings some), so the ZIP holds exactly the programs that the
  # tests ran; and no link time in their header, where ld would write it, so two builds of
  # the same sources give the same bytes.
  foreach(program IN LISTS players_programs)
    target_link_options(${program} PRIVATE -s -Wl,--no-insert-timestamp)
  endforeach()
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# A build tree configured when CPack made the ZIP still has CPack's configuration, and CMake
# keeps the name "package" for CPack while that file exists.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
set(QRV_PLAYERS_ZIP ${CMAKE_BINARY_DIR}/zt2019fix-${PROJECT_VERSION}.zip)
# The players' readme names the version it describes. The players' list of changes is kept
# beside CHANGELOG.md in plain words (the test changelog checks that the two list the same
# releases); the notices are those that the licences of the runtime linked into both programs
# ask to come with them.
set(players_readme ${CMAKE_BINARY_DIR}/zt2019fix-readme.txt)
configure_file(${CMAKE_SOURCE_DIR}/ui/readme.txt.in ${players_readme} @ONLY)
set(players_zip_command ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/players_zip.py
    --text zt2019fix-readme.txt=${players_readme}
    --text zt2019fix-license.txt=${CMAKE_SOURCE_DIR}/LICENSE
    --text zt2019fix-changes.txt=${CMAKE_SOURCE_DIR}/ui/changes.txt
    --text zt2019fix-notices.txt=${CMAKE_SOURCE_DIR}/ui/notices.txt
    --source ${CMAKE_SOURCE_DIR})
add_custom_target(package
  COMMAND ${players_zip_command} --output ${QRV_PLAYERS_ZIP}
          $<TARGET_FILE:zt2019fix> $<TARGET_FILE:qrvdb>
  COMMENT "The players' ZIP"
  VERBATIM)
add_dependencies(package ${players_programs})

# The ZIP made twice, from copies of the programs in two folders with different file times,
# must be the same bytes; and its entries, their times and sums, the texts (CR LF, at most 79
# columns), and the programs' headers are checked.
add_test(NAME players_zip_test
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/players_zip_test.py
                 ${CMAKE_CURRENT_BINARY_DIR}/players_zip_test ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} -- ${players_zip_command}
                 -- $<TARGET_FILE:zt2019fix> $<TARGET_FILE:qrvdb>)
# Neither program may import the calls that take over another thread or set the clock.
add_test(NAME players_imports_test
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/players_imports_test.py
                 ${CMAKE_OBJDUMP} $<TARGET_FILE:zt2019fix> $<TARGET_FILE:qrvdb>)
set_tests_properties(players_zip_test players_imports_test PROPERTIES LABELS wine)
