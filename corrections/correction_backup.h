// The backup that the correction command takes of a database's player file before it changes
// the first record, and the names by which qrvdb restore finds the backups again.
//
// A backup is the folder zt2019fix-backup-YYYYMMDD-HHMMSS (local time; "-2", "-3", ...
// appended while the name is taken) inside the database folder. It holds a copy of every
// player file there (qrvplyr.* of any case: the database library derives the names of the
// data file and its index from the base path qrvplyr) and changes.txt, qrvdb scan's readable
// report of the records about to be rewritten, with CR LF line ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/folder_backup.h"
#include "playerdb/player_record.h"

namespace qrv {

inline constexpr const char kBackupFolderPrefix[] = "zt2019fix-backup-";
inline constexpr const char kChangesFileName[] = "changes.txt";

// True for the name of a player file: "qrvplyr." and at least one more character, compared
// case-insensitively.
bool IsPlayerFileName(std::string_view name);

// The name of a backup folder taken at `time`: attempt 1 is zt2019fix-backup-YYYYMMDD-HHMMSS,
// attempt n > 1 the same with "-n" appended.
std::string BackupFolderName(const LocalTime& time, int attempt);

// True for a name that BackupFolderName gives (its prefix compared case-insensitively).
bool IsBackupFolderName(std::string_view name);

// True when the backup folder `a` was taken before `b`, both backup folder names: by the time
// in the name, then by the attempt ("-10" after "-9").
bool BackupFolderTakenBefore(std::string_view a, std::string_view b);

// What the counting pass learns for the backup: whether any matched record would really
// change, and the readable report of every match.
class PendingChanges {
 public:
  // Forgets what was noted; the next notes are of the database folder `folder`.
  void Start(const std::string& folder);

  // Tests `record` against the table. On a match, notes its lines of the report and whether
  // what FindCorrection makes of a copy of it differs from it in any byte. True on a match;
  // `record` itself is never changed.
  bool Note(const PlayerRecord& record);

  const std::string& folder() const { return folder_; }
  bool any_change() const { return any_change_; }

  // qrvdb scan's readable report of every match noted, closing count line included.
  std::string Report() const;

 private:
  std::string folder_;
  std::string lines_;
  long matched_ = 0;
  bool any_change_ = false;
};

// Copies every player file of changes.folder() into a new backup folder inside it, each copy
// and the folder's entry made durable, with changes.txt beside them, all through the installed
// FolderBackup. True when the backup is complete; *backup_folder (if not null) then holds its
// path. False when any step failed or the folder holds no player file: what was made of the
// backup has been removed again, and nothing else was touched.
bool BackUpPlayerFiles(const PendingChanges& changes, std::string* backup_folder);

}  // namespace qrv
