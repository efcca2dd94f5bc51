// For the tests of backups and restores: a backup taken in one call, as the correction command
// or a test takes it, and the identity that holds a backup to no database in particular.
#pragma once

#include <cstdint>
#include <string>

#include "backups/backup_names.h"
#include "backups/take_backup.h"

namespace qrv::testing {

// A database of no name, version or place: OriginOf holds nothing against it.
inline const DatabaseIdentity kAnyDatabase{"", -1, ""};

// Takes a backup of `database` as TakeBackup does, of the kind whose Taken before text is
// `taken_before` (TakenBeforeText), with `changes` (when not empty) as the whole text of
// changes.txt.
inline BackupOutcome TakeBackupOf(FileLayer& files, Process& process, const std::string& database,
                                  const std::string& taken_before, std::int64_t players_changed,
                                  const std::string& changes) {
  BackupRequest request;
  request.database = database;
  request.identity = kAnyDatabase;
  request.kind = KindOfTakenBefore(taken_before);
  if (request.kind == BackupKind::kUnrecorded) request.kind = BackupKind::kCorrection;
  const std::size_t of = taken_before.find(kBackupFolderPrefix);
  if (request.kind != BackupKind::kCorrection && of != std::string::npos) {
    request.of = taken_before.substr(of);
  }
  request.players_changed = players_changed;
  if (!changes.empty()) {
    request.changes = [changes](const std::string&, const BackupNote&) { return changes; };
  }
  return TakeBackup(files, process, request);
}

}  // namespace qrv::testing
