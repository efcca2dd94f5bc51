# Helpers of the tests that are more than a header, one implementation per platform where the
# platform decides (in posix/testing/ or win32/testing/): counting the process's open handles,
# starting and killing child processes, and (POSIX) logging what the code under test makes
# durable.
add_library(qrv_open_handles STATIC ${QRV_PLATFORM}/testing/open_handles_${QRV_PLATFORM}.cpp)
add_library(qrv_child_process STATIC ${QRV_PLATFORM}/testing/child_process_${QRV_PLATFORM}.cpp)

if(NOT WIN32)
  # A test program that links this gets every fsync of the code it tests through the log.
  add_library(qrv_sync_log STATIC testing/sync_log_posix.cpp)
  target_link_options(qrv_sync_log INTERFACE -Wl,--wrap=fsync)
endif()
