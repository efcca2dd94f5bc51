# The correction command against plain sequential reads of its player file.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(command_bench command_bench.cpp)
  target_link_libraries(command_bench PRIVATE qrv_correction_passes qrv_player_file qrv_isam_build
                                              qrv_default_library_engine)
endif()
