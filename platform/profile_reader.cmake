# The profile-reading seam (profile_reader.h): our portable INI reader, and on Windows the
# platform's private-profile reading, with their tests.
add_library(qrv_ini_reader STATIC ini_reader.cpp)
target_link_libraries(qrv_ini_reader PUBLIC qrv_file_layer)

qrv_add_test(ini_reader_test SOURCES ini_reader_test.cpp LIBRARIES qrv_ini_reader)

if(WIN32)
  add_library(qrv_private_profile STATIC win32/private_profile.cpp)

  # Our INI reader against the platform's profile reading, key by key.
  qrv_add_test(private_profile_test SOURCES win32/private_profile_test.cpp
               LIBRARIES qrv_private_profile qrv_ini_reader qrv_locations)
endif()
