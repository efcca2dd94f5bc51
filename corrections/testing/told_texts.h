// What the correction command tells the user, word for word, written out here apart from the
// program's own constants, so that a changed word in either makes the tests fail.
#pragma once

#include <string>

namespace qrv::testing::told {

inline constexpr const char kNoMatch[] =
    "No matching players found -- the selected database does not appear to be based on the "
    "zt2019 Season";
inline constexpr const char kSuccess[] = "The corrected ratings have been applied successfully.";
inline constexpr const char kNoSelection[] = "No database selected";
inline constexpr const char kWrongVersion[] = "The selected database is not in version 11 format.";
inline constexpr const char kOpenFailed[] = "Unable to open QRVPLYR file";
// The open's refusal with its cause, where the library tells one.
inline constexpr const char kOpenFailedInUse[] =
    "Unable to open QRVPLYR file\nThe player file is open in another program: close the game, "
    "qrvdb and any program that uses it, then make the corrections again.";
inline constexpr const char kOpenFailedCannotWrite[] =
    "Unable to open QRVPLYR file\nA player file, or the journal that the library writes beside "
    "it, cannot be written or made (it is read-only, or a folder stands in its place): put that "
    "right, then make the corrections again.";
// In place of the success, when the applying pass's close was refused.
inline constexpr const char kMayNotBeSaved[] =
    "The corrections may not have been saved. Close zt2019fix, start it again and make the "
    "corrections again.";
inline constexpr const char kDiskFullCause[] =
    "There is not enough room on the disk: free room on it, then make the corrections again.";
// The refused rewrite's message: its line of old, then the cause (`cause`, or the library's
// code where the utility has no words for it) and the backup `backup` ("" for none).
inline std::string RewriteRefused(int local_id, const std::string& name, const std::string& cause,
                                  const std::string& backup) {
  return "Attempt to update player (" + std::to_string(local_id) + ": " + name +
         ") failed -- aborting update process\n" + cause +
         (backup.empty()
              ? std::string()
              : " The backup " + backup + " holds the player files as they were before.") +
         " Making the corrections again finishes them; restoring the backup undoes them.";
}
inline std::string UnwordedCode(int code) {
  return "The database library refused it (code " + std::to_string(code) + ").";
}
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
