# The keyed-file engine's file layer, one implementation per platform.
add_library(qrv_isam_files STATIC ${QRV_PLATFORM}/isam_files_${QRV_PLATFORM}.cpp)
target_link_libraries(qrv_isam_files PUBLIC qrv_platform_path)

# The POSIX layer's own test (its failing calls leave no descriptor open, its syncs reach the
# files they name): native only.
if(NOT WIN32)
  qrv_add_test(isam_files_posix_test SOURCES posix/isam_files_posix_test.cpp
               LIBRARIES qrv_isam_files qrv_open_handles qrv_sync_log)
endif()
