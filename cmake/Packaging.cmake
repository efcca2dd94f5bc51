# The players' ZIP: zt2019fix.exe, qrvdb.exe, their SHA256SUMS and a short plain-text readme,
# made in the win32 build with
#   cmake --build build/win32 --target package
# It is reproducible: the programs carry no link time, and the archive is written by
# cmake/players_zip.py with fixed entry times, order and permissions.
if(NOT WIN32)
  return()
endif()

set(players_programs zt2019fix qrvdb)
# The players' programs carry no symbols and no debug sections (the static runtime brings
# some), so the ZIP holds exactly the programs that the tests ran; and no link time in their
# header, where ld would write it, so two builds of the same sources give the same bytes.
foreach(program IN LISTS players_programs)
  target_link_options(${program} PRIVATE -s -Wl,--no-insert-timestamp)
endforeach()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# A build tree configured when CPack made the ZIP still has CPack's configuration, and CMake
# keeps the name "package" for CPack while that file exists.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
set(QRV_PLAYERS_ZIP ${CMAKE_BINARY_DIR}/zt2019fix-${PROJECT_VERSION}.zip)
set(players_zip_command ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/players_zip.py
    --readme ${CMAKE_SOURCE_DIR}/ui/readme.txt --source ${CMAKE_SOURCE_DIR})
add_custom_target(package
  COMMAND ${players_zip_command} --output ${QRV_PLAYERS_ZIP}
          $<TARGET_FILE:zt2019fix> $<TARGET_FILE:qrvdb>
  COMMENT "The players' ZIP"
  VERBATIM)
add_dependencies(package ${players_programs})

# The ZIP made twice, from copies of the programs in two folders with different file times,
# must be the same bytes; and its entries, their times and sums, and the programs' headers are
# checked.
add_test(NAME players_zip_test
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/players_zip_test.py
                 ${CMAKE_CURRENT_BINARY_DIR}/players_zip_test ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR} -- ${players_zip_command}
                 -- $<TARGET_FILE:zt2019fix> $<TARGET_FILE:qrvdb>)
set_tests_properties(players_zip_test PROPERTIES LABELS wine)
