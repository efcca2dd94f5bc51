// qrvdb restore and qrvdb backups: putting a backup of a database's player files back, all or
// nothing, and listing a database's backups with whether each checks out. The guided mode runs
// the same calls.
//
// A restore takes only a backup folder inside the database folder, and checks it whole
// (CheckBackup) before it changes anything. Then, in this order:
//   1. every file of the backup is copied into the database folder under a name of its own
//      (zt2019fix-restore-new-NAME), hashed as it is copied and compared with the manifest
//      again, so that a backup changed since its check is refused too;
//   2. the player files that the restore will replace become a backup of their own
//      (TakeBackup, "restoring NAME"), published before anything of theirs is touched: so
//      restoring that backup undoes the restore;
//   3. the commit note zt2019fix-restore-commit.txt, naming the files, is written under
//      another name, made durable, and renamed into place: from here the restore is finished
//      whatever happens;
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
// commit note, and the next qrvdb restore of the folder finishes the restore from it before
// anything else (the correction command refuses to back up such a folder until then).
#pragma once

#include <string>

#include "corrections/correction_backup.h"

namespace qrv {

// Restores the backup `named` of `database` (a backup folder's name, or its path inside
// `database`), or with `named` empty the newest of its backups. Prints the outcome (one line
// on standard output, or an error line and what the player can do on standard error) and
// returns the tool's exit status.
int RestoreDatabase(const std::string& database, const std::string& named);

// What qrvdb backups says of a backup after its name: what its note says ("taken 2024-01-02
// 08:00:00 before correcting the database, 3 players changed", or "no note") and whether it
// checks out ("checks out", or "does not check out: " and what is wrong).
std::string DescribeBackup(const FoundBackup& backup);

// True when a restore of `database` was cut short after its commit: the next RestoreDatabase
// of it finishes that one.
bool RestoreCutShort(const std::string& database);

// Prints one line per backup of `database`, newest first, and returns the exit status.
int ListDatabaseBackups(const std::string& database);

}  // namespace qrv
