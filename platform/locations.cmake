# Files without sharing, which the database locations read the version files through.
add_library(qrv_unshared_file STATIC ${QRV_PLATFORM}/unshared_file_${QRV_PLATFORM}.cpp)
target_link_libraries(qrv_unshared_file PUBLIC qrv_platform_path)

qrv_add_test(unshared_file_test SOURCES unshared_file_test.cpp
             LIBRARIES qrv_unshared_file qrv_open_handles)
