# The engine's open, walk and rewrite over arbitrary file bytes.
qrv_add_fuzz_target(isam_open_fuzz SOURCES isam_open_fuzz.cpp LIBRARIES qrv_isam_build)
