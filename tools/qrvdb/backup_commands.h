// qrvdb restore and qrvdb backups: the commands over backups/. The protocol is
// backups/restore_backup.h's and the words are backup_words.h's; here the game's mutex is held,
// the words printed and the exit status chosen.
#pragma once

#include <string>

#include "backups/backup_check.h"
#include "backups/database_identity.h"
#include "platform/file_layer.h"
#include "platform/process.h"

namespace qrv {

// The identity of the database folder `database` (IdentifyDatabase, with the version its
// version marks give), read through `files`, saying nothing: kOk, or why it cannot be told.
[[nodiscard]] FileResult IdentifyFolder(FileLayer& files, const std::string& database,
                                        DatabaseIdentity* identity);

// qrvdb restore: holds the game's mutex, then restores the backup `named` of `database` (the
// newest taken before a correction here for "") and words the outcome: one line on standard
// output, or an error line and what the player can do on standard error. Returns the exit
// status.
int RestoreDatabase(FileLayer& files, Process& process, const std::string& database,
                    const std::string& named);

// qrvdb backups: one line per backup of `database`, newest first, checked to `depth`. Returns
// the exit status.
int ListDatabaseBackups(FileLayer& files, const std::string& database, CheckDepth depth);

}  // namespace qrv
