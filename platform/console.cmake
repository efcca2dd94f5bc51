# The console seam: whether the program has its console window to itself, one implementation
# per platform.
add_library(qrv_console STATIC ${QRV_PLATFORM}/console_${QRV_PLATFORM}.cpp)

qrv_add_test(console_test SOURCES console_test.cpp LIBRARIES qrv_console)
