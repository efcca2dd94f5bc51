# Fuzz targets of the database locations: our INI reader over arbitrary settings files, and
# version detection over arbitrary version files.
qrv_add_fuzz_target(ini_reader_fuzz SOURCES ini_reader_fuzz.cpp LIBRARIES qrv_ini_reader)
qrv_add_fuzz_target(database_version_fuzz SOURCES database_version_fuzz.cpp
                    LIBRARIES qrv_locations)
