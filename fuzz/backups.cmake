# Fuzz targets of the backups: the note of a backup folder, which anyone can edit.
qrv_add_fuzz_target(backup_note_fuzz SOURCES backup_note_fuzz.cpp LIBRARIES qrv_backups)
