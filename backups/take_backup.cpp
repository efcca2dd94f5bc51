// Taking a backup: the publishing protocol B1 to B5.
#include "backups/take_backup.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "base/ascii.h"
#include "base/sha256.h"
#include "base/windows_path.h"
#include "platform/durable_files.h"

namespace qrv {
namespace {

// The names tried for one backup before the command gives up: far more backups than a
// player takes in one second.
constexpr int kMostNameAttempts = 1000;

// What one backup has made so far, removed again unless the backup is published.
class PartialBackup {
 public:
  explicit PartialBackup(FileLayer& files) : files_(files) {}
  // Everything in the folder goes, also what a call that failed may have made there.
  ~PartialBackup() {
    if (!published_ && !folder_.empty()) RemoveFolderAndFiles(files_, folder_);
  }
  PartialBackup(const PartialBackup&) = delete;
  PartialBackup& operator=(const PartialBackup&) = delete;

  void MadeFolder(const std::string& folder) { folder_ = folder; }
  void Published() { published_ = true; }

 private:
  FileLayer& files_;
  std::string folder_;
  bool published_ = false;
};

BackupOutcome Ended(BackupResult result, const std::string& path,
                    FileResult cause = FileResult::kOk) {
  BackupOutcome outcome;
  outcome.result = result;
  outcome.path = path;
  outcome.cause = cause;
  return outcome;
}

// What the folder's listing says before anything is made: the player files to copy, or why
// there is no backup to take. kTaken stands for "go on".
BackupOutcome Survey(const BackupRequest& request, const std::vector<FolderEntry>& entries,
                     std::vector<std::string>* names) {
  const std::string& database = request.database;
  // Until a restore cut short is finished the player files are not one set.
  const FolderEntry* commit = FindEntryOfKind(entries, OwnedName::kRestoreCommit);
  if (commit != nullptr && request.kind != BackupKind::kKeptByAFinish) {
    return Ended(BackupResult::kRestorePending, JoinPath(database, commit->name));
  }
  *names = PlayerFileNames(entries);
  if (names->empty()) return Ended(BackupResult::kNoPlayerFile, database);
  return Ended(BackupResult::kTaken, database);
}

// Whether each player file of must_be_writable (as the folder spells it) opens for writing now.
BackupOutcome CheckWritable(FileLayer& files, const BackupRequest& request,
                            const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const bool wanted = std::any_of(
        request.must_be_writable.begin(), request.must_be_writable.end(),
        [&](const std::string& writable) { return EqualIgnoringAsciiCase(writable, name); });
    if (!wanted) continue;
    const std::string path = JoinPath(request.database, name);
    const FileResult probed = ProbeFileUse(files, path);
    if (probed == FileResult::kDenied || probed == FileResult::kLocked) {
      return Ended(BackupResult::kNotWritable, path, probed);
    }
    if (probed != FileResult::kOk) return Ended(BackupResult::kFailed, path, probed);
  }
  return Ended(BackupResult::kTaken, request.database);
}

// One above the highest sequence of the folder's sound notes, whatever their names say. A note
// that cannot be read for a failure of the disk fails the backup, which could otherwise come
// out older than one before it; a note missing, damaged, at the limit or of two kinds gives no
// sequence, and blocks nothing: a restore that goes by the order stops at it by itself.
BackupOutcome NextSequence(FileLayer& files, const std::string& database,
                           const std::vector<FolderEntry>& entries, std::int64_t* sequence) {
  *sequence = 1;
  for (const FolderEntry& entry : entries) {
    if (KindOfName(entry.name, entry.is_folder) != OwnedName::kBackupFolder) continue;
    const std::string folder = JoinPath(database, entry.name);
    const NoteRead earlier = ReadBackupNote(files, folder);
    if (earlier.problem == BackupProblem::kNoteUnreadable) {
      return Ended(BackupResult::kNoteUnreadable, BackupNotePath(folder));
    }
    if (!earlier.readable()) continue;
    *sequence = std::max(*sequence, earlier.note.sequence + 1);
  }
  // A note at the limit is no sound note: the backup must come out below it.
  if (*sequence >= kLastSequence) return Ended(BackupResult::kSequenceExhausted, database);
  return Ended(BackupResult::kTaken, database);
}

// A name that no folder has, as a backup or as a partial one: an existing folder is never
// reused, and the rename that publishes the backup never meets one. "" when none is free.
std::string FreeName(const LocalTime& taken, const std::vector<FolderEntry>& entries) {
  for (int attempt = 1; attempt <= kMostNameAttempts; ++attempt) {
    const std::string candidate = BackupFolderName(taken, attempt);
    const std::string partial = PartialFolderName(candidate);
    const bool taken_already =
        std::any_of(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
          return EqualIgnoringAsciiCase(entry.name, candidate) ||
                 EqualIgnoringAsciiCase(entry.name, partial);
        });
    if (!taken_already) return candidate;
  }
  return {};
}

// Whether every path the backup makes fits what Windows takes: kOk, kFailed with *longest the
// first that does not, or the disk's answer when the full path is not known. `names` are the
// player files it copies; beside them it writes its texts.
FileResult PathsFit(FileLayer& files, const std::string& partial,
                    const std::vector<std::string>& names, std::string* longest) {
  std::string full;
  *longest = PathFolder(partial);
  const FileResult result = files.FullPath(longest->c_str(), &full);
  if (result != FileResult::kOk) return result;
  const std::string folder = JoinPath(WithoutTrailingSeparators(full), LastPathName(partial));
  *longest = folder;
  if (folder.size() > kLongestFolderPath) return FileResult::kFailed;
  std::vector<std::string> made = names;
  made.insert(made.end(), {kChangesFileName, kNoteFileName, kManifestFileName});
  for (const std::string& name : made) {
    *longest = JoinPath(folder, name);
    if (longest->size() > kLongestFilePath) return FileResult::kFailed;
  }
  return FileResult::kOk;
}

// B1 to B4 once the name is chosen: the partial folder, the copies, the texts, the rename.
BackupOutcome Publish(FileLayer& files, const BackupRequest& request,
                      const std::vector<std::string>& names, const std::string& name,
                      BackupNote note) {
  const std::string& database = request.database;
  const std::string published = JoinPath(database, name);
  const std::string partial = PartialFolderPath(database, name);
  PartialBackup backup(files);
  FileResult result = MakeFolderDurably(files, partial);
  if (result == FileResult::kOk || result == FileResult::kFailed) backup.MadeFolder(partial);
  if (result != FileResult::kOk) return Ended(BackupResult::kFailed, partial, result);

  std::vector<ManifestLine> manifest;
  for (const std::string& file : names) {
    FileDigest digest;
    result = CopyFileDurably(files, JoinPath(database, file), JoinPath(partial, file), &digest);
    if (result != FileResult::kOk) {
      return Ended(BackupResult::kFailed, JoinPath(database, file), result);
    }
    note.files.push_back({file, digest.size});
    manifest.push_back({Sha256Hex(digest.sha256), file});
  }
  const std::string changes = request.changes ? request.changes(name, note) : std::string();
  const std::pair<const char*, std::string> texts[] = {
      {kChangesFileName, changes},
      {kNoteFileName, FormatNote(note)},
      {kManifestFileName, FormatManifest(manifest)},  // last: its presence says all is whole
  };
  for (const auto& [file, text] : texts) {
    if (file == kChangesFileName && text.empty()) continue;
    const std::string path = JoinPath(partial, file);
    result = WriteNewFileDurably(files, path, text);
    if (result != FileResult::kOk) return Ended(BackupResult::kFailed, path, result);
  }

  result = ReplaceFileDurably(files, partial, published);
  if (result != FileResult::kOk) {
    // A rename that took place but could not be made durable is taken back as well, as the
    // backup failed; where it did not take place there is nothing under the name.
    RemoveFolderAndFiles(files, published);
    return Ended(BackupResult::kFailed, published, result);
  }
  backup.Published();
  BackupOutcome outcome = Ended(BackupResult::kTaken, published);
  outcome.folder = published;
  outcome.note = std::move(note);
  outcome.manifest = std::move(manifest);
  return outcome;
}

}  // namespace

BackupOutcome TakeBackup(FileLayer& files, Process& process, const BackupRequest& request) {
  const std::string& database = request.database;
  std::vector<FolderEntry> entries;
  const FileResult listed = files.ListFolder(database.c_str(), &entries);
  if (listed != FileResult::kOk) return Ended(BackupResult::kFolderUnreadable, database, listed);
  std::vector<std::string> names;
  BackupOutcome outcome = Survey(request, entries, &names);
  if (outcome.result != BackupResult::kTaken) return outcome;
  outcome = CheckWritable(files, request, names);
  if (outcome.result != BackupResult::kTaken) return outcome;
  ClearLeftovers(files, database, entries, Leftovers::kPartialBackups);

  BackupNote note;
  outcome = NextSequence(files, database, entries, &note.sequence);
  if (outcome.result != BackupResult::kTaken) return outcome;
  note.database = request.folder.empty() ? database : request.folder;
  note.identity = request.identity;
  note.taken = process.Now();
  note.kind = request.kind;
  note.taken_before = TakenBeforeText(request.kind, request.of);
  note.players_changed = request.players_changed;

  const std::string name = FreeName(note.taken, entries);
  if (name.empty()) return Ended(BackupResult::kNoFreeName, database, FileResult::kExists);
  std::string longest;
  const FileResult fits = PathsFit(files, PartialFolderPath(database, name), names, &longest);
  if (fits == FileResult::kFailed) return Ended(BackupResult::kPathTooLong, longest);
  if (fits != FileResult::kOk) return Ended(BackupResult::kFailed, longest, fits);
  return Publish(files, request, names, name, std::move(note));
}

}  // namespace qrv
