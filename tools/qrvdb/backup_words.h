// qrvdb's words for the backups and restores that backups/ does: one table of what each way a
// restore ends says on the command line and in the guided mode, and the phrases that both use
// (a database, what a backup is, why a step failed, what to do next). Nothing is printed here.
#pragma once

#include <string>

#include "backups/backup_check.h"
#include "backups/restore_backup.h"
#include "platform/file_layer.h"

namespace qrv {

// What `qrvdb restore` says of an outcome: a line on standard output when `subject` is empty,
// else the error line "qrvdb: SUBJECT: TEXT"; after some refusals the backups of the database
// that check out follow, so that the player can name one (`list_sound`).
struct CommandLineWords {
  std::string subject;  // the file or folder the error line names, as the outcome gives it
  std::string text;
  bool list_sound = false;
};

// The command line's words for `outcome`, the end of the restore that `request` asked for.
CommandLineWords CommandLineRestoreWords(const RestoreRequest& request,
                                         const RestoreOutcome& outcome);

// How a guided session asks the player to try again, in its words.
struct GuidedAsking {
  const char* again;    // "choose 2 again", "drop the backup on qrvdb.exe again"
  const char* another;  // what to do instead of a damaged backup: "Choose another backup"
};

// The guided mode's words for `outcome`: what happened, then what to do, as one paragraph.
std::string GuidedRestoreWords(const RestoreRequest& request, const RestoreOutcome& outcome,
                               const GuidedAsking& asking);

// Why a step could not be taken, for want of room or rights: "not enough room on the disk",
// "a file is open in another program", ...; else "the disk reported a failure (NAME)".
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

// "taken 2024-01-02 08:00:00 before correcting 3 players"
std::string TakenWords(const BackupNote& note);

// What is wrong with a backup, with the file at fault first where there is one:
// "qrvplyr.dat: different contents (...)".
std::string ProblemWords(BackupProblem problem, const std::string& file);

// What a listing says of a backup after its name: what its note says ("taken 2024-01-02
// 08:00:00 before correcting 3 players"), where it was taken when not here, and whether it
// checks out ("checks out" when read whole, "not checked yet" when only its lengths were, or
// "does not check out: " and what is wrong).
std::string DescribeBackup(const CheckedBackup& backup);

}  // namespace qrv
