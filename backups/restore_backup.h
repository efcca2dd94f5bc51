// Restoring a backup of a database folder's player files, all or nothing, and finishing a
// restore cut short. Returns an outcome and prints nothing; the caller holds the game's mutex
// (locations/game_folder.h), so that neither the game nor the utility starts mid-swap.
//
// A restore takes only a backup folder inside the database folder whose note says it was
// taken of this database (by the folder's own name and version, database_identity.h), and
// checks it before it changes anything. Without a name it takes the newest backup taken before
// a correction here (by the sequences of the notes, never by the names), and stops at any
// backup folder whose note it cannot go by (missing, damaged, at the limit, of two kinds):
// that one might be newer. A backup that a restore or a finish kept, or that was taken of a
// database of this name at another place, is restored by name. A backup whose files are the
// folder's player files already is not restored again. Then, in this order:
//   1. every file of the backup is copied into the database folder under a name of its own
//      (zt2019fix-restore-new-NAME), hashed as it is copied and compared with the manifest
//      again, so that a backup changed since its check is refused too;
//   2. the player files that the restore will replace become a backup of their own
//      (TakeBackup, "restoring NAME"), published before anything of theirs is touched: so
//      restoring that backup undoes the restore;
//   3. the commit note zt2019fix-restore-commit.txt, naming each file with its SHA-256 as
//      the backup holds it and as it was replaced, is written under another name, made
//      durable, and renamed into place: from here the restore is finished whatever happens;
//   4. each copy is renamed over its player file, every other player file of the folder (a
//      journal of a rewrite cut short, say) is removed, and the commit note last.
// The durability order, which the restore tests check over the calls recorded on the way:
//   R1. No player file of the database folder is renamed over or removed before the backup of
//       what it replaces is published (B4) and every copy is synced with its entry (D1, D2).
//   R2. The commit note's rename into place is made durable before the first player file is
//       replaced.
//   R3. Every replacement and removal is made durable before the commit note is removed, and
//       its removal before the call returns.
// A crash before R2's rename leaves the player files as they were, with at most copies and
// partial folders, which the next backup or restore clears away; a crash after it leaves a
// commit note, and the next restore of the folder finishes the restore from it before anything
// else (a backup of such a folder is refused until then). Before it finishes, every player
// file is held to the two versions the note names: one that is neither changed since the cut
// (a season played, say), or a note that names no SHA-256 to hold it to (written by an older
// release), has all the player files kept first as a backup of their own ("kept by a
// finish"), and what the restore puts back is copied from its backup again where its copy is
// gone, held to the note's SHA-256 or the backup's manifest. Where that keeping fails nothing
// is replaced. So no byte that was in a player file when the restore began, or after, is lost
// unless a backup holds it.
#pragma once

#include <cstddef>
#include <string>

#include "backups/backup_check.h"
#include "backups/take_backup.h"
#include "platform/file_layer.h"
#include "platform/process.h"

namespace qrv {

struct RestoreRequest {
  std::string database;       // the database folder
  DatabaseIdentity identity;  // its name and version (IdentifyDatabase)
  // The backup: a backup folder's name, or its path inside `database`; "" for the newest one
  // taken before a correction at this place.
  std::string named;
};

// How RestoreBackup ended; what each names is in the outcome's fields.
enum class RestoreResult {
  kRestored,              // `backup` put back; `kept`: the files it replaced ("" for none)
  kFinished,              // a restore cut short finished: `backup`, `kept`, and `changed_kept`
  kAlreadyHolds,          // the player files are `backup`'s already: nothing changed
  kNoSuchFolder,          // `path`, the database folder, does not exist
  kFolderUnreadable,      // `path` cannot be listed (`cause`)
  kCommitUnreadable,      // `path`, the commit note of a restore cut short, cannot be read
  kCannotFinish,          // the restore cut short cannot be finished yet (`cause`, `path`;
                          // `keep` when the files that stand could not be kept): nothing
                          // was replaced
  kNoBackup,              // the folder holds no backup
  kNoCorrectionBackup,    // it holds no correction backup of this database: name one
  kOnlyElsewhere,         // its correction backups were all taken elsewhere: `backup` is the
                          // newest of them, `note` its note
  kNoteUnreadable,        // `path`, a backup folder's note, cannot be gone by (`problem`):
                          // without a name the restore cannot tell which backup is newest
  kNoSuchBackup,          // `path` is not there
  kIsDatabaseFolder,      // `path` is the database folder itself
  kNotInDatabaseFolder,   // `path` is not inside the database folder
  kNotABackupFolder,      // `path` is no backup folder
  kUnsound,               // `backup` does not check out: `problem` in `problem_file` (its
                          // contents are found different as they are copied, too)
  kOtherDatabase,         // `backup` was taken of another database (`note`)
  kPlayerFileIsAFolder,   // `path`, a name the restore writes, is a folder
  kPlayerFileInUse,       // `path` is open in another program
  kPlayerFileReadOnly,    // `path` is read-only
  kPlayerFileUnopenable,  // `path` cannot be opened (`cause`)
  kPathTooLong,           // `path` would be longer than Windows takes
  kCopyFailed,            // `path`, a file of the backup, could not be copied (`cause`)
  kCannotKeep,            // what it replaces could not be kept (`keep` says why)
  kCannotStart,           // the commit note could not be written (`cause`): nothing changed
  kCutShort,              // stopped after its commit (`cause`): the next restore finishes it
};

struct [[nodiscard]] RestoreOutcome {
  RestoreResult result = RestoreResult::kCannotStart;
  FileResult cause = FileResult::kOk;
  std::string path;    // what the result names
  std::string backup;  // the backup folder restored, refused or finished
  BackupNote note;     // its note, where it was read
  BackupProblem problem = BackupProblem::kNone;
  std::string problem_file;  // kUnsound: the file at fault, "" for the backup as a whole
  std::string kept;          // the backup of the files it replaced, "" for none
  std::string changed_kept;  // kFinished: the backup of the files that stood, or "" where
                             // they were proven to be the backup's or the replaced ones
  BackupOrigin origin = BackupOrigin::kThisDatabase;  // of `backup`, where its note was read
  std::size_t files = 0;  // kRestored, kFinished: the player files put back
  BackupOutcome keep;     // kCannotKeep, and kFinished with changed files: that backup

  // The database folder holds the backup's player files now: restored, finished, or held
  // already.
  bool holds_backup() const {
    return result == RestoreResult::kRestored || result == RestoreResult::kFinished ||
           result == RestoreResult::kAlreadyHolds;
  }
  // The player files may have changed: a restore done or finished, or one cut short after its
  // commit, whose files may be the backup's in part.
  bool changed_player_files() const {
    return result == RestoreResult::kRestored || result == RestoreResult::kFinished ||
           result == RestoreResult::kCutShort;
  }
};

// Restores as request says, under the protocol above.
RestoreOutcome RestoreBackup(FileLayer& files, Process& process, const RestoreRequest& request);

// Whether the player files of `database` are, name for name and byte for byte, those of the
// backup folder `backup`, which `check` found sound, and those what its manifest lists: a
// restore of that backup would change nothing.
[[nodiscard]] bool HoldsBackupAlready(FileLayer& files, const std::string& database,
                                      const std::string& backup, const BackupCheck& check);

// True when a restore of `database` was cut short after its commit: the next RestoreBackup
// finishes it, and until then no backup of the folder is taken.
[[nodiscard]] bool RestorePending(FileLayer& files, const std::string& database);

}  // namespace qrv
