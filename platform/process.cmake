# The process seam: the local clock and the named mutex, one implementation per platform.
add_library(qrv_process STATIC ${QRV_PLATFORM}/process_${QRV_PLATFORM}.cpp)

qrv_add_test(process_test SOURCES process_test.cpp LIBRARIES qrv_process qrv_open_handles)

if(WIN32)
  qrv_add_test(process_win32_test SOURCES win32/process_win32_test.cpp LIBRARIES qrv_process)
endif()
