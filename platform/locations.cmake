# The seams that the database locations stand on: profile reading
# and the database list, with their portable and Win32 implementations and their tests.
add_library(qrv_ini_reader STATIC ini_reader.cpp)
target_link_libraries(qrv_ini_reader PUBLIC qrv_file_layer)

add_library(qrv_sorted_list STATIC sorted_list.cpp)

qrv_add_test(ini_reader_test SOURCES ini_reader_test.cpp LIBRARIES qrv_ini_reader)
qrv_add_test(sorted_list_test SOURCES sorted_list_test.cpp LIBRARIES qrv_sorted_list)

if(WIN32)
  add_library(qrv_private_profile STATIC win32/private_profile.cpp)
  add_library(qrv_combo_box_list STATIC win32/combo_box_list.cpp)
  target_link_libraries(qrv_combo_box_list PUBLIC user32)

  # Our INI reader against the platform's profile reading, key by key.
  qrv_add_test(private_profile_test SOURCES win32/private_profile_test.cpp
               LIBRARIES qrv_private_profile qrv_ini_reader qrv_locations)
  # Our sorted list against a real sorted combo box, on the build tree's X server (every
  # cross-built test has it).
  qrv_add_test(combo_box_list_test SOURCES win32/combo_box_list_test.cpp
               LIBRARIES qrv_combo_box_list qrv_sorted_list qrv_locations)
endif()
