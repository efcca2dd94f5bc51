# A full walk of a player file through the engine's database library (walk_ratio.sh). Linked
# statically, so that loading shared libraries does not weigh on the timed runs.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(isam_walk_bench walk_bench.cpp)
  target_link_libraries(isam_walk_bench PRIVATE qrv_isam_build qrv_player_file qrv_default_library_engine)
  if(NOT QRV_SANITIZE AND NOT QRV_FUZZ)
    target_link_options(isam_walk_bench PRIVATE -static)
  endif()
endif()
