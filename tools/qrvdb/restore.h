// qrvdb restore and qrvdb backups: the tool's words for what backups/ does. The protocol is
// backups/restore_backup.h's; here the game's mutex is held, the outcome worded and the exit
// status chosen. The guided mode uses the same words.
#pragma once

#include <string>

#include "backups/backup_check.h"
#include "backups/restore_backup.h"
#include "platform/file_layer.h"
#include "platform/process.h"

namespace qrv {

// The game's mutex, held from its first successful hold until the process ends: the game and
// the utility then stay out while qrvdb restores. A hold that failed is tried again next time.
class GameMutex {
 public:
  // True when the mutex is held; false after the error line saying why not.
  bool Hold();
  // The same without a word: kHeld when it is held (also from an earlier hold), else why not.
  MutexResult Take();

 private:
  bool held_ = false;
};

// Why a step of a restore could not be taken, for want of room or rights: "not enough room on
// the disk", "a file is open in another program", ...
std::string CauseOf(FileResult result);

// Why a restore that `outcome` ends could not keep or finish: the reason its backup of the
// player files was refused (a sequence at its limit, a note that cannot be read, ...), or the
// disk's answer.
std::string CauseOf(const RestoreOutcome& outcome);

// What to do so that a restore that `outcome` ends in kCannotFinish can be finished: "free room
// on the disk", ...
std::string NextStep(const RestoreOutcome& outcome);

// "League2020 (version 10)": a database as a note or the disk tells it, with its version where
// that is known.
std::string DatabaseWords(const DatabaseIdentity& identity);

// What a backup was taken before, in the player's words: "correcting 3 players",
// "restoring zt2019fix-backup-...".
std::string TakenBeforeWords(const BackupNote& note);

// The identity of the database folder `database` (IdentifyDatabase, with the version its
// version marks give), saying nothing: kOk, or why it cannot be told.
[[nodiscard]] FileResult IdentifyFolder(const std::string& database, DatabaseIdentity* identity);

// The identity of the database folder `database` as a backup is held to it: its own name
// and its version. False after the error line saying why it cannot be told.
bool IdentifyForRestore(const std::string& database, DatabaseIdentity* identity);

// Restores as `request` says (the mutex held by the caller) and words the outcome: one line
// on standard output, or an error line and what the player can do on standard error.
// Returns the exit status.
int RestoreAndSay(const RestoreRequest& request);

// qrvdb restore: holds the mutex, then RestoreAndSay the backup `named` of `database`.
int RestoreDatabase(const std::string& database, const std::string& named);

// What qrvdb backups says of a backup after its name: what its note says ("taken 2024-01-02
// 08:00:00 before correcting 3 players"), where it was taken when not here, and whether it
// checks out ("checks out" when read whole, "not checked yet" when only its lengths were, or
// "does not check out: " and what is wrong).
std::string DescribeBackup(const CheckedBackup& backup);

// Prints one line per backup of `database`, newest first, checked to `depth`, and returns the
// exit status.
int ListDatabaseBackups(const std::string& database, CheckDepth depth);

}  // namespace qrv
