// qrvdb restore: puts the player files of a backup that the correction command took back into
// their database folder, all or nothing, through the folder-backup seam.
//
// Every file of the backup is first copied to a temporary name in the database folder and
// made durable; only then are the folder's player files renamed aside and the copies renamed
// into their place, and the set aside ones removed. A step that fails before the last rename
// puts back every rename made so far, so the folder keeps its files as they were. Afterwards
// the folder's player files are exactly the backup's: any other, such as a journal left by a
// rewrite cut short, is gone, so nothing replays over the restored files. The backup stays.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "corrections/correction_backup.h"
#include "platform/folder_backup.h"
#include "platform/platform_path.h"
#include "playerdb/player_file.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

constexpr char kUsageLine[] = "usage: qrvdb restore DBFOLDER [BACKUPFOLDER]\n";
// The mutex that the game and the utility hold while they run.
constexpr char kGameMutexName[] = "Quorvathv11";
// Names of the restore's own files in the database folder: never a player file's name.
constexpr char kNewPrefix[] = "zt2019fix-restore-new-";
constexpr char kOldPrefix[] = "zt2019fix-restore-old-";
constexpr char kRestorePrefix[] = "zt2019fix-restore-";
// The data file and its index, which the player file's base path names: a backup without
// either could not be opened again.
constexpr const char* kRequiredExtensions[] = {".dat", ".idx"};

// The one error line, naming the file or folder as this platform writes paths.
int Fail(const std::string& what, const char* text) {
  std::fprintf(stderr, "qrvdb: %s: %s\n", PlatformPath(what).c_str(), text);
  return kExitFailed;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// `path` without separators at its end (a root keeps its one).
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + '\\' + name;
}

// The names in `folder` that `wanted` accepts, sorted; false when the folder cannot be listed.
template <typename Wanted>
bool FilesIn(FolderBackup& files, const std::string& folder, Wanted wanted,
             std::vector<std::string>* names) {
  if (files.ListFiles(folder, names) != BackupResult::kOk) return false;
  names->erase(std::remove_if(names->begin(), names->end(),
                              [&](const std::string& name) { return !wanted(name); }),
               names->end());
  std::sort(names->begin(), names->end());
  return true;
}

// The backup to restore: the one named, or the newest in `database`. Empty after a failure
// it has reported.
std::string FindBackup(FolderBackup& files, const std::string& database, const char* named) {
  std::vector<std::string> folders;
  if (named != nullptr) {
    const std::string name = WithoutTrailingSeparators(named);
    const bool is_path = name.find_first_of("/\\") != std::string::npos;
    const std::string backup = is_path ? name : Join(database, name);
    if (files.ListFolders(backup, &folders) == BackupResult::kNotFound) {
      Fail(backup, "no such backup folder");
      return {};
    }
    return backup;
  }
  const BackupResult listed = files.ListFolders(database, &folders);
  if (listed != BackupResult::kOk) {
    Fail(database, listed == BackupResult::kNotFound ? "no such folder" : "cannot be read");
    return {};
  }
  folders.erase(std::remove_if(folders.begin(), folders.end(),
                               [](const std::string& name) { return !IsBackupFolderName(name); }),
                folders.end());
  if (folders.empty()) {
    Fail(database, "holds no backup (zt2019fix-backup-*)");
    return {};
  }
  return Join(database, *std::max_element(folders.begin(), folders.end(),
                                          [](const std::string& a, const std::string& b) {
                                            return BackupFolderTakenBefore(a, b);
                                          }));
}

// A rename of the swap, undone by renaming back.
struct Move {
  std::string from;
  std::string to;
};

// Renames `moves` in order. When one fails, renames back every one tried, the failed one too
// where it took place, newest first; false then. *undone tells whether that succeeded.
bool MoveAll(FolderBackup& files, const std::vector<Move>& moves, BackupResult* failure,
             bool* undone) {
  for (std::size_t i = 0; i < moves.size(); ++i) {
    *failure = files.ReplaceFile(moves[i].from, moves[i].to);
    if (*failure == BackupResult::kOk) continue;
    *undone = true;
    for (std::size_t j = i + 1; j-- > 0;) {
      // A move that did not take place left nothing at its target.
      const BackupResult back = files.ReplaceFile(moves[j].to, moves[j].from);
      if (back != BackupResult::kOk && back != BackupResult::kNotFound) *undone = false;
    }
    return false;
  }
  return true;
}

}  // namespace

int RunRestore(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') {
    std::fputs(kUsageLine, stderr);
    return kExitUsage;
  }
  FolderBackup& files = Installed<FolderBackup>::Current();
  const std::string database = WithoutTrailingSeparators(argv[1]);

  // Held until the tool ends, so that neither the game nor the utility starts mid-swap.
  const BackupResult mutex = files.HoldNamedMutex(kGameMutexName);
  if (mutex != BackupResult::kOk) {
    return Fail(kGameMutexName, mutex == BackupResult::kInUse
                                    ? "the game or zt2019fix is running: close it first"
                                    : "cannot be checked");
  }

  const std::string backup = FindBackup(files, database, argc == 3 ? argv[2] : nullptr);
  if (backup.empty()) return kExitFailed;
  std::vector<std::string> restored;
  if (!FilesIn(files, backup, IsPlayerFileName, &restored)) return Fail(backup, "cannot be read");
  for (const char* extension : kRequiredExtensions) {
    const std::string wanted = std::string(kPlayerFileName) + extension;
    if (std::none_of(restored.begin(), restored.end(),
                     [&](const std::string& name) { return Lower(name) == wanted; })) {
      return Fail(backup, ("lacks " + wanted + "; nothing was restored").c_str());
    }
  }

  std::vector<std::string> current;
  std::vector<std::string> stale;
  if (!FilesIn(files, database, IsPlayerFileName, &current) ||
      !FilesIn(
          files, database,
          [](const std::string& name) { return name.rfind(kRestorePrefix, 0) == 0; }, &stale)) {
    return Fail(database, "cannot be read");
  }
  for (const std::string& name : current) {
    const BackupResult probed = files.ProbeUnused(Join(database, name));
    if (probed == BackupResult::kInUse) {
      return Fail(Join(database, name), "is open in another program: close it first");
    }
    if (probed != BackupResult::kOk) return Fail(Join(database, name), "cannot be opened");
  }
  // Left by a restore that was cut short; the backup is still there to give them anew.
  for (const std::string& name : stale) files.RemoveFile(Join(database, name));

  // The copies, complete and durable before any file of the folder is touched.
  std::vector<std::string> copies;
  for (const std::string& name : restored) {
    const std::string copy = Join(database, kNewPrefix + name);
    const BackupResult copied = files.CopyFile(Join(backup, name), copy);
    if (copied == BackupResult::kOk || copied == BackupResult::kFailed) copies.push_back(copy);
    if (copied != BackupResult::kOk) {
      for (const std::string& made : copies) files.RemoveFile(made);
      return Fail(
          Join(backup, name),
          ("cannot be copied into " + PlatformPath(database) + "; nothing was restored").c_str());
    }
  }

  std::vector<Move> moves;
  for (const std::string& name : current) {
    moves.push_back({Join(database, name), Join(database, kOldPrefix + name)});
  }
  for (const std::string& name : restored) {
    moves.push_back({Join(database, kNewPrefix + name), Join(database, name)});
  }
  BackupResult failure = BackupResult::kOk;
  bool undone = false;
  if (!MoveAll(files, moves, &failure, &undone)) {
    if (!undone) {
      return Fail(database, "the restore was cut short: run it again (the backup is unchanged)");
    }
    for (const std::string& copy : copies) files.RemoveFile(copy);
    return Fail(database, failure == BackupResult::kInUse
                              ? "a player file is open in another program; nothing was restored"
                              : "a player file cannot be renamed; nothing was restored");
  }
  for (const std::string& name : current) files.RemoveFile(Join(database, kOldPrefix + name));

  std::printf("restored %lu player file%s from %s\n", static_cast<unsigned long>(restored.size()),
              restored.size() == 1 ? "" : "s", PlatformPath(backup).c_str());
  return kExitOk;
}

}  // namespace qrv
