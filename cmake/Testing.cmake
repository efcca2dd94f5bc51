# GoogleTest from the Debian sources, and qrv_add_test: one ctest test per test program.
# Native programs carry the label "unit"; cross-built ones run under Wine with the label "wine".
enable_testing()

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

if(CMAKE_CROSSCOMPILING)
  set(QRV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(QRV_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${QRV_WINEPREFIX})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QRV_WINE_RUN})
  set(QRV_TEST_LABEL wine)

  # One private X server per build tree. Every Wine process of the prefix gets it, windowed or
  # not: the prefix's desktop process takes the display of whichever program starts it first,
  # and without one later windowed programs could not open their windows.
  string(MD5 build_hash ${CMAKE_BINARY_DIR})
  string(SUBSTRING ${build_hash} 0 2 display_hex)
  math(EXPR QRV_DISPLAY_NUMBER "0x${display_hex} + 100")
  set(QRV_DISPLAY ":${QRV_DISPLAY_NUMBER}")
  set(xvfb_state ${CMAKE_BINARY_DIR}/xvfb)
  add_test(NAME xvfb_start
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/xvfb.sh start ${QRV_DISPLAY_NUMBER} ${xvfb_state})
  set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP xvfb LABELS "wine;e2e")
  add_test(NAME xvfb_stop
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/xvfb.sh stop ${QRV_DISPLAY_NUMBER} ${xvfb_state})
  set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb LABELS "wine;e2e")

  # The prefix is made once for the whole run and its wineserver stopped at the end, before
  # the X server its windows used.
  add_test(NAME wine_prefix_init COMMAND ${QRV_WINE_RUN} --init)
  set_tests_properties(wine_prefix_init PROPERTIES FIXTURES_SETUP wine_prefix
                       FIXTURES_REQUIRED xvfb ENVIRONMENT DISPLAY=${QRV_DISPLAY} LABELS "wine;e2e")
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
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine_prefix;xvfb"
                         ENVIRONMENT DISPLAY=${QRV_DISPLAY})
  endif()
endfunction()
