# The file seam: one implementation per platform, and the composite operations written once
# over it. Its tests run on real files (the engine's opens share files as the backup's do).
add_library(qrv_file_layer STATIC ${QRV_PLATFORM}/file_layer_${QRV_PLATFORM}.cpp
                                  durable_files.cpp)
target_link_libraries(qrv_file_layer PUBLIC qrv_platform_path qrv_base)

qrv_add_test(file_layer_test SOURCES file_layer_test.cpp LIBRARIES qrv_file_layer qrv_open_handles)
qrv_add_test(durable_files_test SOURCES durable_files_test.cpp
             LIBRARIES qrv_file_layer qrv_open_handles)

# The POSIX layer's own test (its failing calls leave no descriptor open, its syncs reach the
# files they name): native only.
if(NOT WIN32)
  qrv_add_test(file_layer_posix_test SOURCES posix/file_layer_posix_test.cpp
               LIBRARIES qrv_file_layer qrv_open_handles qrv_sync_log)
endif()
