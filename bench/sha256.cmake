# The SHA-256 way this machine's hashes take, and the speed of each way (every ratio script).
# Linked statically, so that loading shared libraries does not weigh on the timed runs.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(sha256_bench sha256_bench.cpp)
  target_link_libraries(sha256_bench PRIVATE qrv_base)
  if(NOT QRV_SANITIZE AND NOT QRV_FUZZ)
    target_link_options(sha256_bench PRIVATE -static)
  endif()
endif()
