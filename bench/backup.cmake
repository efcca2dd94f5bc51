# The backup of a player file before the first change (backup_ratio.sh), against cp and sync.
# Linked statically, so that loading shared libraries does not weigh on the timed runs.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(backup_bench backup_bench.cpp)
  target_link_libraries(backup_bench PRIVATE qrv_backups qrv_correction_backup qrv_isam_build qrv_player_file
                                             qrv_default_library_engine)
  if(NOT QRV_SANITIZE AND NOT QRV_FUZZ)
    target_link_options(backup_bench PRIVATE -static)
  endif()
endif()
