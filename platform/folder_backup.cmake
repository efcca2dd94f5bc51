# The folder-backup seam's implementation, one per platform, and its tests on real files (the
# engine's file layer holds files open the way the engine does).
add_library(qrv_folder_backup STATIC ${QRV_PLATFORM}/folder_backup_${QRV_PLATFORM}.cpp)
target_link_libraries(qrv_folder_backup PUBLIC qrv_platform_path)

qrv_add_test(folder_backup_test SOURCES folder_backup_test.cpp
             LIBRARIES qrv_folder_backup qrv_isam_files qrv_open_handles)
if(NOT WIN32)
  target_link_libraries(folder_backup_test PRIVATE qrv_sync_log)
endif()
