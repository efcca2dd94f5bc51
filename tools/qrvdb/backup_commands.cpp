// qrvdb restore DBFOLDER [BACKUPFOLDER] and qrvdb backups [--check] DBFOLDER: their arguments,
// the game's mutex, the words printed and the exit status.
#include "tools/qrvdb/backup_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backups/restore_backup.h"
#include "base/ascii.h"
#include "base/windows_path.h"
#include "locations/database_version.h"
#include "tools/qrvdb/backup_words.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/game_mutex.h"

namespace qrv {
namespace {

// The backups of `database` that check out, but `except`, for a refusal's hint.
void ListSoundBackups(FileLayer& files, const std::string& database,
                      const DatabaseIdentity& identity, const std::string& except) {
  std::vector<CheckedBackup> backups;
  // The whole-file check is used although it is slower, because a name printed here is a promise
  // that the backup can be restored. If the listing fails, only this hint is lost: the caller
  // takes its exit status from the restore's outcome.
  if (ListBackups(files, database, CheckDepth::kWhole, identity, &backups) != FileResult::kOk) {
    PrintF(stderr, "The backups of %s cannot be read.\n", Shown(database).c_str());
    return;
  }
  // The backup just refused is dropped by name even if it checks out, since offering it again
  // would not help. Letter case is ignored because the player may have typed the name differently
  // from the folder on disk. The rest keep the order ListBackups gave them.
  backups.erase(std::remove_if(backups.begin(), backups.end(),
                               [&](const CheckedBackup& backup) {
                                 return !backup.check.sound() ||
                                        EqualIgnoringAsciiCase(backup.name, except);
                               }),
                backups.end());
  if (backups.empty()) {
    PrintF(stderr, "No other backup of %s checks out.\n", Shown(database).c_str());
    return;
  }
  PrintF(stderr, "These backups of %s check out; restore one with\n  qrvdb restore \"%s\" NAME\n",
         Shown(database).c_str(), Shown(database).c_str());
  for (const CheckedBackup& backup : backups) {
    PrintF(stderr, "  %s  %s\n", backup.name.c_str(), TakenWords(backup.check.note).c_str());
  }
}

// Says the outcome of the restore `request` asked for, and returns the exit status.
int SayRestore(FileLayer& files, const RestoreRequest& request, const RestoreOutcome& outcome) {
  const CommandLineWords words = CommandLineRestoreWords(request, outcome);
  // An empty subject marks an outcome told on standard output; with a subject, the text becomes an
  // error line about it.
  if (words.subject.empty()) {
    Print(stdout, words.text + "\n");
  } else {
    Fail(words.subject, words.text);
  }
  // Printed after the error line so that the list reads as its continuation. The outcome holds a
  // path while the listing holds bare names, hence the last path component.
  if (words.list_sound) {
    ListSoundBackups(files, request.database, request.identity, LastPathName(outcome.backup));
  }
  return outcome.holds_backup() ? kExitOk : kExitFailed;
}

// The identity of the database folder `database` as a backup is held to it: its own name
// and its version. False after the error line saying why it cannot be told.
bool IdentifyForRestore(FileLayer& files, const std::string& database, DatabaseIdentity* identity) {
  std::vector<FolderEntry> entries;
  // Made for its result alone, the entries being ignored: it tells a missing folder from an
  // unreadable one before the identity is read.
  const FileResult listed = files.ListFolder(database.c_str(), &entries);
  if (listed != FileResult::kOk) {
    Fail(database, listed == FileResult::kNotFound ? "no such folder" : "cannot be read");
    return false;
  }
  if (IdentifyFolder(files, database, identity) != FileResult::kOk) {
    Fail(database, "cannot be read");
    return false;
  }
  return true;
}

}  // namespace

FileResult IdentifyFolder(FileLayer& files, const std::string& database,
                          DatabaseIdentity* identity) {
  return IdentifyDatabase(files, database, GetDatabaseVersion(files, database), identity);
}

int RestoreDatabase(FileLayer& files, Process& process, const std::string& database_text,
                    const std::string& named) {
  // Held until the tool ends, so that neither the game nor the utility starts mid-swap.
  GameMutex mutex(process);
  // Taken before the folder is first looked at, so that the identity and the restore see the same
  // state.
  if (!mutex.Hold()) return kExitFailed;
  RestoreRequest request;
  request.database = WithoutTrailingSeparators(database_text);
  request.named = named;
  if (!IdentifyForRestore(files, request.database, &request.identity)) return kExitFailed;
  // The restore runs to its end first, as an argument; only then is its outcome worded.
  return SayRestore(files, request, RestoreBackup(files, process, request));
}

int ListDatabaseBackups(FileLayer& files, const std::string& database_text, CheckDepth depth) {
  const std::string database = WithoutTrailingSeparators(database_text);
  DatabaseIdentity identity;
  if (!IdentifyForRestore(files, database, &identity)) return kExitFailed;
  std::vector<CheckedBackup> backups;
  const FileResult listed = ListBackups(files, database, depth, identity, &backups);
  if (listed != FileResult::kOk) {
    // The folder was readable a moment ago but can vanish in between, so both causes are told
    // apart again.
    return Fail(database, listed == FileResult::kNotFound ? "no such folder" : "cannot be read");
  }
  // Told before the backups, and even when there are none; the exit status stays the same.
  if (RestorePending(files, database)) {
    PrintF(stdout,
           "A restore of this folder was cut short: run qrvdb restore \"%s\" to finish it.\n",
           Shown(database).c_str());
  }
  if (backups.empty()) {
    PrintF(stdout, "%s holds no backup\n", Shown(database).c_str());
    return kExitOk;
  }
  for (const CheckedBackup& backup : backups) {
    PrintF(stdout, "%s  %s\n", backup.name.c_str(), DescribeBackup(backup).c_str());
  }
  // Lengths alone miss a byte altered in place, so the quick listing says what it did not read.
  if (depth == CheckDepth::kLengths) {
    PrintF(stdout,
           "(each backup's files are read byte for byte when it is restored, or by\n"
           "qrvdb backups --check)\n");
  }
  return kExitOk;
}

int RunRestore(int argc, char** argv) {
  // The command's name is argv[0], so one or two arguments give an argc of 2 or 3. The count is
  // tested first, which keeps argv[1] from being read when absent. An empty BACKUPFOLDER passes
  // and means the same as none.
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') {
    Print(stderr, "usage: qrvdb restore DBFOLDER [BACKUPFOLDER]\n");
    return kExitUsage;
  }
  return RestoreDatabase(Installed<FileLayer>::Current(), Installed<Process>::Current(), argv[1],
                         argc == 3 ? argv[2] : "");
}

int RunBackups(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  // With "--check DB" argc is 3 and check is true, so it passes; "DB extra" also has 3 but needs
  // 2, and gets the usage line. In both accepted forms the folder is the last argument.
  if (argc != (check ? 3 : 2) || argv[argc - 1][0] == '\0') {
    Print(stderr, "usage: qrvdb backups [--check] DBFOLDER\n");
    return kExitUsage;
  }
  return ListDatabaseBackups(Installed<FileLayer>::Current(), argv[argc - 1],
                             check ? CheckDepth::kWhole : CheckDepth::kLengths);
}

}  // namespace qrv
