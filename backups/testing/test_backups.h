// For the tests of backups and restores: a backup taken in one call, as the correction command
// or a test takes it, and the identity that holds a backup to no database in particular.
#pragma once

#include <cstdint>
#include <string>

#include "backups/take_backup.h"

namespace qrv::testing {

// A database of no name and no version: SameDatabase holds nothing against it.
inline const DatabaseIdentity kAnyDatabase{"", -1};

// Takes a backup of `database` as TakeBackup does, with `changes` (when not empty) as the
// whole text of changes.txt.
inline BackupOutcome TakeBackupOf(FileLayer& files, Process& process, const std::string& database,
                                  const std::string& taken_before, std::int64_t players_changed,
                                  const std::string& changes) {
  BackupRequest request;
  request.database = database;
  request.identity = kAnyDatabase;
  request.taken_before = taken_before;
  request.players_changed = players_changed;
  if (!changes.empty()) {
    request.changes = [changes](const std::string&, const BackupNote&) { return changes; };
  }
  return TakeBackup(files, process, request);
}

}  // namespace qrv::testing
