# Helpers of the tests that are more than a header: counting the process's open handles.
add_library(qrv_open_handles STATIC testing/open_handles.cpp)
