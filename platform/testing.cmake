# Helpers of the tests that are more than a header: counting the process's open handles, and
# (POSIX) logging what the code under test makes durable.
add_library(qrv_open_handles STATIC testing/open_handles.cpp)

if(NOT WIN32)
  # A test program that links this gets every fsync of the code it tests through the log.
  add_library(qrv_sync_log STATIC testing/sync_log_posix.cpp)
  target_link_options(qrv_sync_log INTERFACE -Wl,--wrap=fsync)
endif()
