// qrvdb restore and qrvdb backups, over the installed file layer and process.
#include "tools/qrvdb/restore.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/ascii.h"
#include "base/windows_path.h"
#include "corrections/correction_backup.h"
#include "platform/durable_files.h"
#include "platform/platform_path.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

// The mutex that the game and the utility hold while they run.
constexpr char kGameMutexName[] = "Quorvathv11";
constexpr char kNewPrefix[] = "zt2019fix-restore-new-";
constexpr char kCommitDraftName[] = "zt2019fix-restore-commit.new";
constexpr char kCommitTitle[] = "zt2019fix restore in progress";
constexpr char kCommitBackupKey[] = "Backup: ";
constexpr char kCommitKeptKey[] = "Replaced files kept in: ";
constexpr char kCommitFileKey[] = "File: ";
constexpr char kCommitEnd[] = "End";
constexpr std::size_t kLargestCommitNote = 1 << 16;

std::string Shown(const std::string& path) {
  return PlatformPath(path);
}

// The one error line, naming the file or folder as this platform writes paths.
int Fail(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "qrvdb: %s: %s\n", Shown(what).c_str(), text.c_str());
  return kExitFailed;
}

// "before correcting the database", "before restoring zt2019fix-backup-..."
std::string Described(const BackupNote& note) {
  std::string text = "taken " + FormatLocalTime(note.taken) + " before " + note.taken_before;
  if (note.players_changed >= 0) {
    text += ", " + std::to_string(note.players_changed) + " player" +
            (note.players_changed == 1 ? "" : "s") + " changed";
  }
  return text;
}

std::string ProblemOf(const BackupCheck& check) {
  return check.problem_file.empty() ? check.problem : check.problem_file + ": " + check.problem;
}

// The backups of `database` that check out, but `except`, for a refusal's hint.
void ListSoundBackups(FileLayer& files, const std::string& database, const std::string& except) {
  std::vector<FoundBackup> backups;
  ListBackups(files, database, true, &backups);
  backups.erase(std::remove_if(backups.begin(), backups.end(),
                               [&](const FoundBackup& backup) {
                                 return !backup.check.sound ||
                                        EqualIgnoringAsciiCase(backup.name, except);
                               }),
                backups.end());
  if (backups.empty()) {
    std::fprintf(stderr, "No other backup of %s checks out.\n", Shown(database).c_str());
    return;
  }
  std::fprintf(stderr,
               "These backups of %s check out; restore one with\n  qrvdb restore \"%s\" NAME\n",
               Shown(database).c_str(), Shown(database).c_str());
  for (const FoundBackup& backup : backups) {
    std::fprintf(stderr, "  %s  %s\n", backup.name.c_str(), Described(backup.check.note).c_str());
  }
}

// What a commit note says.
struct Commit {
  std::string backup;  // the backup's name
  std::string kept;    // where the replaced files are kept ("" when there were none)
  std::vector<std::string> names;
};

std::string FormatCommit(const Commit& commit) {
  std::string text = std::string(kCommitTitle) + "\r\n";
  text += kCommitBackupKey + commit.backup + "\r\n";
  text += kCommitKeptKey + commit.kept + "\r\n";
  for (const std::string& name : commit.names) text += kCommitFileKey + name + "\r\n";
  return text + kCommitEnd + "\r\n";
}

bool ParseCommit(const std::string& text, Commit* commit) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return false;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (lines.size() < 4 || lines.front() != kCommitTitle || lines.back() != kCommitEnd) return false;
  auto value = [](const std::string& line, const std::string& key, std::string* out) {
    if (line.compare(0, key.size(), key) != 0) return false;
    *out = line.substr(key.size());
    return true;
  };
  if (!value(lines[1], kCommitBackupKey, &commit->backup) ||
      !value(lines[2], kCommitKeptKey, &commit->kept)) {
    return false;
  }
  commit->names.clear();
  for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
    std::string name;
    if (!value(lines[i], kCommitFileKey, &name) || !IsPlayerFileName(name)) return false;
    commit->names.push_back(name);
  }
  return !commit->names.empty();
}

// Steps 4 of the restore, from its commit note: safe to run again after a crash at any point.
FileResult FinishCommitted(FileLayer& files, const std::string& database, const Commit& commit) {
  for (const std::string& name : commit.names) {
    const std::string copy = JoinPath(database, kNewPrefix + name);
    std::uint64_t size = 0;
    FileResult result = files.Probe(copy.c_str(), &size);
    if (result == FileResult::kNotFound) continue;  // renamed into place before
    if (result == FileResult::kOk)
      result = ReplaceFileDurably(files, copy, JoinPath(database, name));
    if (result != FileResult::kOk) return result;
  }
  std::vector<std::string> present;
  if (!ListPlayerFiles(files, database, &present)) return FileResult::kFailed;
  for (const std::string& name : present) {
    const bool restored =
        std::any_of(commit.names.begin(), commit.names.end(),
                    [&](const std::string& kept) { return EqualIgnoringAsciiCase(kept, name); });
    if (restored) continue;
    const FileResult removed = RemoveFileDurably(files, JoinPath(database, name));
    if (removed != FileResult::kOk && removed != FileResult::kNotFound) return removed;
  }
  // Once the note is gone the restore is complete. Should its removal not yet be durable, a
  // note that comes back after a crash only finishes, again, what is finished already.
  const std::string note = JoinPath(database, kRestoreCommitName);
  const FileResult removed = files.Remove(note.c_str());
  std::uint64_t size = 0;
  if (removed != FileResult::kOk && files.Probe(note.c_str(), &size) != FileResult::kNotFound) {
    return removed;
  }
  files.SyncFolderOf(note.c_str());
  return FileResult::kOk;
}

// The restore's own leftovers from a run cut short before its commit: copies and drafts.
void ClearStaleRestoreFiles(FileLayer& files, const std::string& database,
                            const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    if (!entry.is_folder && entry.name.rfind(kRestoreFilePrefix, 0) == 0 &&
        !EqualIgnoringAsciiCase(entry.name, kRestoreCommitName)) {
      files.Remove(JoinPath(database, entry.name).c_str());
    }
  }
  ClearPartialBackups(files, database, entries);
}

// The message for a step that could not be taken for want of room or rights.
std::string CauseOf(FileResult result) {
  switch (result) {
    case FileResult::kNoSpace:
      return "not enough room on the disk";
    case FileResult::kDenied:
      return "the folder is read-only or may not be written";
    case FileResult::kLocked:
      return "a file is open in another program";
    default:
      return std::string("the disk reported a failure (") + FileResultName(result) + ")";
  }
}

// Finds the backup to restore: its path, or "" after a refusal it has reported.
std::string FindBackup(FileLayer& files, const std::string& database, const std::string& named) {
  if (named.empty()) {
    std::vector<FoundBackup> backups;
    if (ListBackups(files, database, false, &backups) != FileResult::kOk) {
      Fail(database, "cannot be read");
      return {};
    }
    // Which is newest is known only when every note that is there could be read.
    for (const FoundBackup& found : backups) {
      if (found.check.note_read != FileResult::kOk &&
          found.check.note_read != FileResult::kNotFound) {
        Fail(JoinPath(JoinPath(database, found.name), kNoteFileName), "cannot be read");
        return {};
      }
    }
    if (backups.empty()) {
      Fail(database, "holds no backup (zt2019fix-backup-*)");
      return {};
    }
    return JoinPath(database, backups.front().name);
  }
  const std::string name = WithoutTrailingSeparators(named);
  const bool is_path = name.find_first_of("/\\") != std::string::npos;
  const std::string backup = is_path ? name : JoinPath(database, name);
  std::string full_backup, full_database;
  std::vector<FolderEntry> entries;
  if (files.ListFolder(backup.c_str(), &entries) == FileResult::kNotFound ||
      files.FullPath(backup.c_str(), &full_backup) != FileResult::kOk) {
    Fail(backup, "no such backup folder");
    return {};
  }
  if (files.FullPath(database.c_str(), &full_database) != FileResult::kOk) {
    Fail(database, "cannot be read");
    return {};
  }
  if (EqualIgnoringAsciiCase(full_backup, full_database)) {
    Fail(backup, "is the database folder itself, not one of its backups; nothing was restored");
    return {};
  }
  // A backup at the root of a POSIX file system has the root for its folder.
  const bool in_root = LastSeparator(full_backup) == 0 && full_database == "/";
  if (!EqualIgnoringAsciiCase(PathFolder(full_backup), full_database) && !in_root) {
    Fail(backup, "is not a backup of " + Shown(database) +
                     ": only a backup folder inside the database folder is restored there; "
                     "nothing was restored");
    return {};
  }
  if (!IsBackupFolderName(LastPathName(full_backup))) {
    Fail(backup, "is not a backup folder (zt2019fix-backup-*); nothing was restored");
    return {};
  }
  return JoinPath(database, LastPathName(full_backup));
}

}  // namespace

int RestoreDatabase(const std::string& database_text, const std::string& named) {
  FileLayer& files = Installed<FileLayer>::Current();
  const std::string database = WithoutTrailingSeparators(database_text);

  // Held until the tool ends, so that neither the game nor the utility starts mid-swap.
  const MutexResult mutex = Installed<Process>::Current().HoldNamedMutex(kGameMutexName);
  if (mutex != MutexResult::kHeld) {
    return Fail(kGameMutexName, mutex == MutexResult::kInUse
                                    ? "the game or zt2019fix is running: close it first"
                                    : "cannot be checked");
  }
  std::vector<FolderEntry> entries;
  const FileResult listed = files.ListFolder(database.c_str(), &entries);
  if (listed != FileResult::kOk) {
    return Fail(database, listed == FileResult::kNotFound ? "no such folder" : "cannot be read");
  }

  // A restore cut short after its commit is finished before anything else.
  const std::string commit_path = JoinPath(database, kRestoreCommitName);
  std::string commit_text;
  const FileResult committed = ReadSmallFile(files, commit_path, kLargestCommitNote, &commit_text);
  if (committed != FileResult::kNotFound) {
    Commit commit;
    if (committed != FileResult::kOk || !ParseCommit(commit_text, &commit)) {
      return Fail(commit_path, "a restore was cut short, and its note cannot be read");
    }
    const FileResult finished = FinishCommitted(files, database, commit);
    if (finished != FileResult::kOk) {
      return Fail(database, "a restore was cut short and cannot be finished yet (" +
                                CauseOf(finished) + "): run qrvdb restore again");
    }
    std::printf(
        "finished the restore of %s that was cut short: %s holds its player files again%s\n",
        commit.backup.c_str(), Shown(database).c_str(),
        commit.kept.empty()
            ? ""
            : ("; the files it replaced are kept in " + Shown(JoinPath(database, commit.kept)))
                  .c_str());
    return kExitOk;
  }
  ClearStaleRestoreFiles(files, database, entries);

  const std::string backup = FindBackup(files, database, named);
  if (backup.empty()) return kExitFailed;
  const std::string backup_name = LastPathName(backup);
  // The files' contents are held to the manifest as they are copied, in the same read.
  const BackupCheck check = CheckBackup(files, backup, CheckDepth::kLengths);
  if (!check.sound) {
    Fail(check.problem_file.empty() ? backup : JoinPath(backup, check.problem_file),
         check.problem + "; nothing was restored");
    ListSoundBackups(files, database, backup_name);
    return kExitFailed;
  }

  // The folder's player files must be free to replace.
  std::vector<std::string> current;
  if (!ListPlayerFiles(files, database, &current)) return Fail(database, "cannot be read");
  for (const std::string& name : current) {
    const std::string path = JoinPath(database, name);
    const FileResult probed = ProbeFileUse(files, path);
    if (probed == FileResult::kLocked)
      return Fail(path, "is open in another program: close it first");
    if (probed == FileResult::kDenied) {
      return Fail(path, "is read-only: clear its read-only attribute first; nothing was restored");
    }
    if (probed != FileResult::kOk) return Fail(path, "cannot be opened");
  }

  // 1. The copies, hashed as they are made and held to the manifest once more.
  std::vector<std::string> copies;
  auto remove_copies = [&] {
    for (const std::string& copy : copies) files.Remove(copy.c_str());
  };
  std::vector<std::string> restored;
  for (const BackupNote::File& file : check.note.files) {
    const std::string copy = JoinPath(database, kNewPrefix + file.name);
    FileDigest digest;
    const FileResult copied = CopyFileDurably(files, JoinPath(backup, file.name), copy, &digest);
    if (copied == FileResult::kOk) copies.push_back(copy);
    if (copied == FileResult::kNoSpace || copied == FileResult::kDenied) {
      remove_copies();
      return Fail(database,
                  CauseOf(copied) + " to restore " + backup_name + "; nothing was restored");
    }
    if (copied != FileResult::kOk) {
      remove_copies();
      return Fail(JoinPath(backup, file.name), "cannot be copied into " + Shown(database) + " (" +
                                                   CauseOf(copied) + "); nothing was restored");
    }
    if (digest.size != file.size || Sha256Hex(digest.sha256) != check.sha256.at(file.name)) {
      remove_copies();
      Fail(JoinPath(backup, file.name),
           std::string(digest.size != file.size ? "changed while it was being restored"
                                                : BackupCheck::kDifferentContents) +
               "; nothing was restored");
      ListSoundBackups(files, database, backup_name);
      return kExitFailed;
    }
    restored.push_back(file.name);
  }

  // 2. What the restore replaces, kept as a backup of its own.
  Commit commit{backup_name, "", restored};
  std::string kept_path;
  if (!current.empty()) {
    const BackupOutcome kept = TakeBackup(files, Installed<Process>::Current(), database,
                                          "restoring " + backup_name, -1, "");
    if (kept.result != FileResult::kOk) {
      remove_copies();
      return Fail(database, "the player files that the restore would replace cannot be kept (" +
                                CauseOf(kept.result) + "); nothing was restored");
    }
    kept_path = kept.path;
    commit.kept = LastPathName(kept.path);
  }

  // 3. The commit.
  const std::string draft = JoinPath(database, kCommitDraftName);
  FileResult result = WriteNewFileDurably(files, draft, FormatCommit(commit));
  if (result == FileResult::kOk) result = ReplaceFileDurably(files, draft, commit_path);
  if (result != FileResult::kOk) {
    std::uint64_t size = 0;
    const FileResult probed = files.Probe(commit_path.c_str(), &size);
    if (probed == FileResult::kNotFound) {
      // Not committed: the folder is as it was; the copies go, the kept backup stays a backup.
      files.Remove(draft.c_str());
      remove_copies();
      return Fail(database,
                  "the restore cannot be started (" + CauseOf(result) + "); nothing was restored");
    }
    if (probed != FileResult::kOk) {
      // Whether the commit stands is not known: the copies stay for the next restore, which
      // finishes from the note if there is one and clears them away if not.
      return Fail(database, "the restore was cut short (" + CauseOf(result) +
                                "): run qrvdb restore \"" + Shown(database) + "\" again");
    }
  }

  // 4. The swap.
  result = FinishCommitted(files, database, commit);
  if (result != FileResult::kOk) {
    return Fail(
        database,
        "the restore was cut short (" + CauseOf(result) + "): run qrvdb restore \"" +
            Shown(database) + "\" again to finish it" +
            (kept_path.empty() ? std::string()
                               : "; the files it replaces are kept in " + Shown(kept_path)));
  }
  std::printf("restored %lu player file%s from %s (taken %s); %s\n",
              static_cast<unsigned long>(restored.size()), restored.size() == 1 ? "" : "s",
              Shown(backup).c_str(), FormatLocalTime(check.note.taken).c_str(),
              kept_path.empty()
                  ? "the folder held no player file before"
                  : ("the files it replaced are kept in " + Shown(kept_path)).c_str());
  return kExitOk;
}

bool RestoreCutShort(const std::string& database) {
  std::uint64_t size = 0;
  return Installed<FileLayer>::Current().Probe(JoinPath(database, kRestoreCommitName).c_str(),
                                               &size) == FileResult::kOk;
}

std::string DescribeBackup(const FoundBackup& backup) {
  const std::string about =
      backup.check.readable ? Described(backup.check.note) : std::string("no note");
  return about + "; " +
         (backup.check.sound ? "checks out" : "does not check out: " + ProblemOf(backup.check));
}

int ListDatabaseBackups(const std::string& database_text) {
  FileLayer& files = Installed<FileLayer>::Current();
  const std::string database = WithoutTrailingSeparators(database_text);
  std::vector<FoundBackup> backups;
  const FileResult listed = ListBackups(files, database, true, &backups);
  if (listed != FileResult::kOk) {
    return Fail(database, listed == FileResult::kNotFound ? "no such folder" : "cannot be read");
  }
  if (RestoreCutShort(database)) {
    std::printf("A restore of this folder was cut short: run qrvdb restore \"%s\" to finish it.\n",
                Shown(database).c_str());
  }
  if (backups.empty()) {
    std::printf("%s holds no backup\n", Shown(database).c_str());
    return kExitOk;
  }
  for (const FoundBackup& backup : backups) {
    std::printf("%s  %s\n", backup.name.c_str(), DescribeBackup(backup).c_str());
  }
  return kExitOk;
}

}  // namespace qrv
