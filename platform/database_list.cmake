# The database-list seam (database_list.h): the in-memory sorted list, and on Windows the
# sorted combo box, with their tests.
add_library(qrv_sorted_list STATIC sorted_list.cpp)

qrv_add_test(sorted_list_test SOURCES sorted_list_test.cpp LIBRARIES qrv_sorted_list)

if(WIN32)
  add_library(qrv_combo_box_list STATIC win32/combo_box_list.cpp)
  target_link_libraries(qrv_combo_box_list PUBLIC user32)

  # Our sorted list against a real sorted combo box, on the build tree's X server (every
  # cross-built test has it).
  qrv_add_test(combo_box_list_test SOURCES win32/combo_box_list_test.cpp
               LIBRARIES qrv_combo_box_list qrv_sorted_list qrv_locations)
endif()
