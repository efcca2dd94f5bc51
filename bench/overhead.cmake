# Both correction passes through an in-memory database library, against two plain walks
# through the same library (overhead_ratio.sh). The program is its own binding: it defines
# the library's Default(), so it links no other.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(overhead_bench overhead_bench.cpp memory_database_library.cpp)
  target_link_libraries(overhead_bench PRIVATE qrv_correction_passes qrv_player_file)
endif()
