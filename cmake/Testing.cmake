# GoogleTest from the Debian sources, and qrv_add_test: one ctest test per test program.
# Native programs carry the label "unit"; cross-built ones run under Wine with the label "wine".
enable_testing()

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

if(CMAKE_CROSSCOMPILING)
  set(QRV_TEST_LABEL wine)

  # One private X server per build tree, on the display number that xvfb.sh finds free when
  # the run starts; it writes the number to QRV_DISPLAY_FILE. Every Wine process of the
  # prefix gets it, windowed or not: the prefix's desktop process takes the display of
  # whichever program starts it first, and without one later windowed programs could not
  # open their windows.
  set(xvfb_state ${CMAKE_BINARY_DIR}/xvfb)
  set(QRV_DISPLAY_FILE ${xvfb_state}/display)
  add_test(NAME xvfb_start COMMAND ${CMAKE_SOURCE_DIR}/cmake/xvfb.sh start ${xvfb_state})
  set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP xvfb LABELS "wine;e2e")
  add_test(NAME xvfb_stop COMMAND ${CMAKE_SOURCE_DIR}/cmake/xvfb.sh stop ${xvfb_state})
  set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb LABELS "wine;e2e")

  # QRV_WINE_SCRIPT PREFIX ...: wine-run.sh on that X server, for any prefix;
  # QRV_WINE_RUN ...: the same in the prefix of the tests, which runs every test program.
  set(QRV_WINE_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh --display-from ${QRV_DISPLAY_FILE})
  set(QRV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(QRV_WINE_RUN ${QRV_WINE_SCRIPT} ${QRV_WINEPREFIX})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QRV_WINE_RUN})

  # The prefix is made once for the whole run and its wineserver stopped at the end, before
  # the X server its windows used.
  add_test(NAME wine_prefix_init COMMAND ${QRV_WINE_RUN} --init)
  set_tests_properties(wine_prefix_init PROPERTIES FIXTURES_SETUP wine_prefix
                       FIXTURES_REQUIRED xvfb LABELS "wine;e2e")
  add_test(NAME wine_prefix_stop COMMAND ${QRV_WINE_RUN} --stop)
  set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix
                       FIXTURES_REQUIRED xvfb LABELS "wine;e2e")
else()
  set(QRV_TEST_LABEL unit)
endif()

# qrv_add_test(NAME SOURCES file... [LIBRARIES lib...] [ARGS arg...])
function(qrv_add_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES;ARGS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} ${arg_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS ${QRV_TEST_LABEL} TIMEOUT 600)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine_prefix;xvfb")
  endif()
endfunction()
