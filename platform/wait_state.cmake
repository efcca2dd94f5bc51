# The wait of a command that works on the user interface's thread: the wait cursor and the
# discarding of queued input on Windows, nothing elsewhere.
add_library(qrv_wait_state STATIC ${QRV_PLATFORM}/wait_state_${QRV_PLATFORM}.cpp)
target_link_libraries(qrv_wait_state PUBLIC qrv_messages)
if(WIN32)
  target_link_libraries(qrv_wait_state PUBLIC user32)
endif()
