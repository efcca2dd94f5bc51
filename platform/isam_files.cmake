# The keyed-file engine's file layer, one implementation per platform.
if(WIN32)
  add_library(qrv_isam_files STATIC win32/isam_files_win32.cpp)
else()
  add_library(qrv_isam_files STATIC posix/isam_files_posix.cpp)
endif()
