# The keyed-file engine's file layer, one implementation per platform.
add_library(qrv_isam_files STATIC ${QRV_PLATFORM}/isam_files_${QRV_PLATFORM}.cpp)
target_link_libraries(qrv_isam_files PUBLIC qrv_platform_path)
