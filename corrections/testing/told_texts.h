// What the correction command tells the user, word for word, written out here apart from the
// program's own constants, so that a changed word in either makes the tests fail.
#pragma once

namespace qrv::testing::told {

inline constexpr const char kNoMatch[] =
    "No matching players found -- the selected database does not appear to be based on the "
    "zt2019 Season";
inline constexpr const char kSuccess[] = "The corrected ratings have been applied successfully.";
inline constexpr const char kNoSelection[] = "No database selected";
inline constexpr const char kWrongVersion[] = "The selected database is not in version 11 format.";
inline constexpr const char kOpenFailed[] = "Unable to open QRVPLYR file";
inline constexpr const char kReadError[] = "Unable to read player database";
inline constexpr const char kReadErrorLine[] = "Unable to read player database\n";
inline constexpr const char kBackupFailed[] =
    "Unable to back up the player database -- no corrections were made";
// The backup failure's second line, which says why.
inline constexpr const char kNoFreeBackupName[] =
    "Every backup name for this second is taken: try again.";
inline constexpr const char kNoRoomForTheBackup[] =
    "There is not enough room on the disk for the backup.";
inline constexpr const char kFileOpenElsewhere[] = "A player file is open in another program: ";
inline constexpr const char kPathTooLongForTheBackup[] =
    "The path of the database folder is too long for the backup's files: move the game folder "
    "to a shorter path. ";
inline constexpr const char kRestorePending[] =
    "A restore of this database was cut short: double-click qrvdb.exe in the game folder, "
    "or run qrvdb restore with this database's folder, to finish it.";

}  // namespace qrv::testing::told
