// Every name that the utility owns in a database folder, made and taken apart in one place, and
// the one cleaner of what a backup or a restore cut short left behind, which decides by kind.
//
// In a database folder the utility makes only:
//   zt2019fix-backup-YYYYMMDD-HHMMSS[-N]   a backup (local time; "-2", "-3", ... while taken)
//   zt2019fix-partial-YYYYMMDD-HHMMSS[-N]  a backup being made, never taken for one
//   zt2019fix-restore-new-NAME             a restore's copy of the player file NAME
//   zt2019fix-restore-commit.new           a restore's commit note being written
//   zt2019fix-restore-commit.txt           a restore's commit note: the restore must finish
// and inside a backup folder, beside its copies of the player files:
//   SHA256SUMS, backup.txt, changes.txt
// Player files are qrvplyr.* of any case: the database library derives the names of the data
// file, its index and a journal from the base path qrvplyr. A name that Windows cannot make
// (IsNameWindowsMakes: "qrvplyr.dat." say, which Wine's file systems hold) is nobody's: a call
// given it would reach another file, so it is left alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/windows_path.h"
#include "platform/file_layer.h"
#include "platform/process.h"

namespace qrv {

inline constexpr char kBackupFolderPrefix[] = "zt2019fix-backup-";
inline constexpr char kPartialFolderPrefix[] = "zt2019fix-partial-";
inline constexpr char kRestoreCopyPrefix[] = "zt2019fix-restore-new-";
inline constexpr char kRestoreCommitDraftName[] = "zt2019fix-restore-commit.new";
inline constexpr char kRestoreCommitName[] = "zt2019fix-restore-commit.txt";
inline constexpr char kManifestFileName[] = "SHA256SUMS";
inline constexpr char kNoteFileName[] = "backup.txt";
inline constexpr char kChangesFileName[] = "changes.txt";

// What an entry of a database folder is to the utility.
enum class OwnedName {
  kNone,           // not the utility's: left alone
  kPlayerFile,     // qrvplyr.*: read by a backup, replaced only by a restore
  kBackupFolder,   // zt2019fix-backup-...
  kPartialFolder,  // zt2019fix-partial-...: a backup that was never published
  kRestoreCopy,    // zt2019fix-restore-new-NAME
  kRestoreDraft,   // zt2019fix-restore-commit.new
  kRestoreCommit,  // zt2019fix-restore-commit.txt
};

// The kind of the entry `name`; folder and file names of the same spelling are told apart by
// `is_folder` (a folder named like a player file is kNone: no player file).
OwnedName KindOfName(std::string_view name, bool is_folder);

// True for the name of a player file: "qrvplyr." and at least one more character, compared
// case-insensitively, and a name that Windows makes.
bool IsPlayerFileName(std::string_view name);

// The name of a backup folder taken at `time`: attempt 1 is zt2019fix-backup-YYYYMMDD-HHMMSS,
// attempt n > 1 the same with "-n" appended.
std::string BackupFolderName(const LocalTime& time, int attempt);

// The partial folder in which the backup `backup_name` (a BackupFolderName) is made.
std::string PartialFolderName(std::string_view backup_name);

// The paths the utility owns, each built here and nowhere else: of the database folder
// `database`, and of a backup folder `backup` (a path to it).
std::string BackupNotePath(const std::string& backup);  // BACKUP\backup.txt
std::string RestoreCommitPath(
    const std::string& database);                           // DATABASE\zt2019fix-restore-commit.txt
std::string RestoreDraftPath(const std::string& database);  // DATABASE\zt2019fix-restore-commit.new
// DATABASE\zt2019fix-restore-new-NAME: a restore's copy of the player file NAME.
std::string RestoreCopyPath(const std::string& database, std::string_view player_file);
// DATABASE\zt2019fix-partial-...: where the backup `backup_name` is made.
std::string PartialFolderPath(const std::string& database, std::string_view backup_name);

// True for a name that BackupFolderName gives (its prefix compared case-insensitively).
bool IsBackupFolderName(std::string_view name);

// True when the backup folder `a` was named before `b`, both backup folder names: by the time
// in the name, then by the attempt ("-10" after "-9").
bool BackupFolderTakenBefore(std::string_view a, std::string_view b);

// The first of `entries` of kind `kind`, or null.
const FolderEntry* FindEntryOfKind(const std::vector<FolderEntry>& entries, OwnedName kind);

// Of `entries`, a listing of a database folder, the names of the plain player files, sorted.
std::vector<std::string> PlayerFileNames(const std::vector<FolderEntry>& entries);

// What a cleaning of leftovers removes.
enum class Leftovers {
  kPartialBackups,  // partial folders only: a backup cut short (safe while a restore works)
  kAll,             // those, and a restore's copies and draft note (never its commit note)
};

// Removes the leftovers of kind `which` among `entries`, the listing of `database`, as far as
// the disk lets: what is left is found again by the next cleaning, as it keeps its name.
void ClearLeftovers(FileLayer& files, const std::string& database,
                    const std::vector<FolderEntry>& entries, Leftovers which);

// Removes the folder `folder` and the plain files in it, as far as the disk lets.
void RemoveFolderAndFiles(FileLayer& files, const std::string& folder);

}  // namespace qrv
