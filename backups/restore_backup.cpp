// Restoring a backup: the swap R1 to R3, and finishing a restore cut short.
#include "backups/restore_backup.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "backups/backup_names.h"
#include "base/ascii.h"
#include "base/sha256.h"
#include "base/windows_path.h"
#include "platform/durable_files.h"

namespace qrv {
namespace {

RestoreOutcome Ended(RestoreResult result, const std::string& path = "",
                     FileResult cause = FileResult::kOk) {
  RestoreOutcome outcome;
  outcome.result = result;
  outcome.path = path;
  outcome.cause = cause;
  return outcome;
}

// What a step of the restore answers: nothing when the restore goes on, else the outcome that
// ends it.
using Stop = std::optional<RestoreOutcome>;

const CommitNote::File* FileNamed(const std::vector<CommitNote::File>& list,
                                  const std::string& name) {
  for (const CommitNote::File& file : list) {
    if (EqualIgnoringAsciiCase(file.name, name)) return &file;
  }
  return nullptr;
}

// The SHA-256 of the file `path`, or "" with the disk's answer in *result.
std::string Sha256Of(FileLayer& files, const std::string& path, FileResult* result) {
  FileDigest digest;
  *result = DigestFile(files, path, &digest);
  return *result == FileResult::kOk ? Sha256Hex(digest.sha256) : std::string();
}

// Step 4, from the commit note: safe to run again after a crash at any point.
FileResult Swap(FileLayer& files, const std::string& database, const CommitNote& commit) {
  for (const CommitNote::File& file : commit.restored) {
    const std::string copy = RestoreCopyPath(database, file.name);
    std::uint64_t size = 0;
    FileResult result = files.Probe(copy.c_str(), &size);
    if (result == FileResult::kNotFound) continue;  // renamed into place before
    if (result == FileResult::kOk) {
      result = ReplaceFileDurably(files, copy, JoinPath(database, file.name));
    }
    if (result != FileResult::kOk) return result;
  }
  std::vector<FolderEntry> entries;
  const FileResult listed = files.ListFolder(database.c_str(), &entries);
  if (listed != FileResult::kOk) return listed;
  for (const std::string& name : PlayerFileNames(entries)) {
    if (FileNamed(commit.restored, name) != nullptr) continue;
    const FileResult removed = RemoveFileDurably(files, JoinPath(database, name));
    if (removed != FileResult::kOk && removed != FileResult::kNotFound) return removed;
  }
  // Once the note is gone the restore is complete. Should its removal not yet be durable, a
  // note that comes back after a crash only finishes, again, what is finished already.
  const std::string note = RestoreCommitPath(database);
  const FileResult removed = files.Remove(note.c_str());
  std::uint64_t size = 0;
  if (removed != FileResult::kOk && files.Probe(note.c_str(), &size) != FileResult::kNotFound) {
    return removed;
  }
  // A removal that does not become durable brings the note back after a crash, and the next
  // restore finishes, again, what is finished already: the restore stands either way.
  BestEffort(files.SyncFolderOf(note.c_str()));
  return FileResult::kOk;
}

// Whether every player file of the folder is proven to hold what the restore puts back or what
// it replaced, by the SHA-256 that the note names. A note without them (written by an older
// release) proves nothing; a file that cannot be read is not proven either, so that it is kept
// before anything else happens to it.
bool ProvenUnchangedSinceTheCut(FileLayer& files, const std::string& database,
                                const CommitNote& commit, const std::vector<FolderEntry>& entries) {
  const bool hashes_known =
      std::all_of(commit.restored.begin(), commit.restored.end(),
                  [](const CommitNote::File& file) { return !file.sha256.empty(); });
  if (!hashes_known) return false;
  for (const std::string& name : PlayerFileNames(entries)) {
    FileResult read;
    const std::string sha256 = Sha256Of(files, JoinPath(database, name), &read);
    const CommitNote::File* restored = FileNamed(commit.restored, name);
    const CommitNote::File* replaced = FileNamed(commit.replaced, name);
    const bool known =
        read == FileResult::kOk && ((restored != nullptr && restored->sha256 == sha256) ||
                                    (replaced != nullptr && replaced->sha256 == sha256));
    if (!known) return false;
  }
  return true;
}

// The SHA-256 that a copy of `file` must have: the note's, or where an older note names none,
// the backup's manifest. "" when neither tells.
std::string WantedSha256(FileLayer& files, const std::string& backup,
                         const CommitNote::File& file) {
  if (!file.sha256.empty()) return file.sha256;
  const BackupCheck check = CheckBackup(files, backup, CheckDepth::kLengths, {});
  const auto listed = check.sha256.find(file.name);
  return check.problem == BackupProblem::kNone && listed != check.sha256.end() ? listed->second
                                                                               : std::string();
}

// Before a finish over files that were kept: a copy of every file the restore puts back, taken
// from its backup again where the first is gone, held to the SHA-256 it must have.
FileResult CopyAgain(FileLayer& files, const std::string& database, const CommitNote& commit) {
  const std::string backup = JoinPath(database, commit.backup);
  for (const CommitNote::File& file : commit.restored) {
    const std::string copy = RestoreCopyPath(database, file.name);
    std::uint64_t size = 0;
    const FileResult probed = files.Probe(copy.c_str(), &size);
    if (probed == FileResult::kOk) continue;
    if (probed != FileResult::kNotFound) return probed;
    const std::string wanted = WantedSha256(files, backup, file);
    if (wanted.empty()) return FileResult::kFailed;
    FileDigest digest;
    const FileResult copied = CopyFileDurably(files, JoinPath(backup, file.name), copy, &digest);
    if (copied != FileResult::kOk) return copied;
    if (Sha256Hex(digest.sha256) != wanted) {
      BestEffort(RemoveFileDurably(files, copy));  // the next try copies it again
      return FileResult::kFailed;
    }
  }
  return FileResult::kOk;
}

// The player files of the folder kept as a backup of their own, of `kind`, before the restore
// touches them: nothing to go on, with *keep that backup; otherwise `refusal`, saying why.
Stop KeepPlayerFiles(FileLayer& files, Process& process, const RestoreRequest& request,
                     BackupKind kind, const std::string& of, RestoreResult refusal,
                     BackupOutcome* keep) {
  BackupRequest backup;
  backup.database = request.database;
  backup.identity = request.identity;
  backup.kind = kind;
  backup.of = of;
  *keep = TakeBackup(files, process, backup);
  if (keep->result == BackupResult::kTaken) return std::nullopt;
  RestoreOutcome refused = Ended(refusal, request.database, keep->cause);
  refused.keep = *keep;
  return refused;
}

// A restore cut short after its commit, finished: the first thing any restore of the folder
// does.
RestoreOutcome FinishCutShort(FileLayer& files, Process& process, const RestoreRequest& request,
                              const std::vector<FolderEntry>& entries) {
  const std::string& database = request.database;
  const std::string note_path = RestoreCommitPath(database);
  std::string text;
  CommitNote commit;
  const FileResult read = ReadSmallFile(files, note_path, kLargestNote, &text);
  if (read != FileResult::kOk || !ParseCommit(text, &commit)) {
    return Ended(RestoreResult::kCommitUnreadable, note_path, read);
  }
  RestoreOutcome outcome = Ended(RestoreResult::kFinished, database);
  outcome.backup = JoinPath(database, commit.backup);
  outcome.kept = commit.kept.empty() ? std::string() : JoinPath(database, commit.kept);
  outcome.files = commit.restored.size();
  if (!ProvenUnchangedSinceTheCut(files, database, commit, entries)) {
    if (Stop kept = KeepPlayerFiles(files, process, request, BackupKind::kKeptByAFinish,
                                    commit.backup, RestoreResult::kCannotFinish, &outcome.keep)) {
      return *kept;
    }
    outcome.changed_kept = outcome.keep.folder;
    const FileResult copied = CopyAgain(files, database, commit);
    if (copied != FileResult::kOk) return Ended(RestoreResult::kCannotFinish, database, copied);
  }
  const FileResult swapped = Swap(files, database, commit);
  if (swapped != FileResult::kOk) return Ended(RestoreResult::kCannotFinish, database, swapped);
  return outcome;
}

// Which backup "restore DB" means without a name: the newest correction backup taken of this
// database here, by the sequences of the notes. Any backup folder whose note cannot be gone by
// might be the newest, whatever its name says: then none is taken.
Stop FindNewest(FileLayer& files, const RestoreRequest& request, std::string* backup) {
  const std::string& database = request.database;
  std::vector<NotedBackup> backups;
  const FileResult listed = ListBackupNotes(files, database, &backups);
  if (listed != FileResult::kOk) return Ended(RestoreResult::kFolderUnreadable, database, listed);
  if (backups.empty()) return Ended(RestoreResult::kNoBackup, database);
  for (const NotedBackup& found : backups) {
    if (found.note.readable()) continue;
    RestoreOutcome refused =
        Ended(RestoreResult::kNoteUnreadable, BackupNotePath(JoinPath(database, found.name)));
    refused.backup = JoinPath(database, found.name);
    refused.problem = found.note.problem;
    refused.note = found.note.note;
    return refused;
  }
  // Newest first: the first of each origin is the newest of it.
  const NotedBackup* newest[3] = {nullptr, nullptr, nullptr};
  for (const NotedBackup& found : backups) {
    if (!found.note.note.TakenBeforeACorrection()) continue;
    const auto origin =
        static_cast<std::size_t>(OriginOf(files, found.note.note, request.identity));
    if (newest[origin] == nullptr) newest[origin] = &found;
  }
  const auto here = newest[static_cast<std::size_t>(BackupOrigin::kThisDatabase)];
  const auto elsewhere = newest[static_cast<std::size_t>(BackupOrigin::kTakenElsewhere)];
  if (here != nullptr) {
    *backup = JoinPath(database, here->name);
    return std::nullopt;
  }
  if (elsewhere == nullptr) return Ended(RestoreResult::kNoCorrectionBackup, database);
  RestoreOutcome refused = Ended(RestoreResult::kOnlyElsewhere, database);
  refused.backup = JoinPath(database, elsewhere->name);
  refused.note = elsewhere->note.note;
  refused.origin = BackupOrigin::kTakenElsewhere;
  return refused;
}

// The backup named, as a name or a path: only a backup folder directly inside the database
// folder, compared by their full paths.
Stop FindNamed(FileLayer& files, const std::string& database, const std::string& named,
               std::string* backup) {
  const std::string name = WithoutTrailingSeparators(named);
  const bool is_path = name.find_first_of("/\\") != std::string::npos;
  const std::string path = is_path ? name : JoinPath(database, name);
  std::string full_backup, full_database;
  std::vector<FolderEntry> entries;
  if (files.ListFolder(path.c_str(), &entries) == FileResult::kNotFound ||
      files.FullPath(path.c_str(), &full_backup) != FileResult::kOk) {
    return Ended(RestoreResult::kNoSuchBackup, path);
  }
  const FileResult full = files.FullPath(database.c_str(), &full_database);
  if (full != FileResult::kOk) return Ended(RestoreResult::kFolderUnreadable, database, full);
  if (EqualIgnoringAsciiCase(full_backup, full_database)) {
    return Ended(RestoreResult::kIsDatabaseFolder, path);
  }
  if (!EqualIgnoringAsciiCase(HoldingFolder(full_backup), full_database)) {
    return Ended(RestoreResult::kNotInDatabaseFolder, path);
  }
  if (!IsBackupFolderName(LastPathName(full_backup))) {
    return Ended(RestoreResult::kNotABackupFolder, path);
  }
  *backup = JoinPath(database, LastPathName(full_backup));
  return std::nullopt;
}

// The folder's player files must be free to replace, and nothing but a plain file may stand
// under a name that the restore writes.
Stop CheckPlayerFiles(FileLayer& files, const std::string& database,
                      const std::vector<FolderEntry>& entries, const BackupNote& note) {
  for (const FolderEntry& entry : entries) {
    const bool written =
        std::any_of(note.files.begin(), note.files.end(), [&](const BackupNote::File& file) {
          return EqualIgnoringAsciiCase(file.name, entry.name);
        });
    if (entry.is_folder && written) {
      return Ended(RestoreResult::kPlayerFileIsAFolder, JoinPath(database, entry.name));
    }
  }
  for (const std::string& name : PlayerFileNames(entries)) {
    const std::string path = JoinPath(database, name);
    const FileResult probed = ProbeFileUse(files, path);
    if (probed == FileResult::kLocked) return Ended(RestoreResult::kPlayerFileInUse, path);
    if (probed == FileResult::kDenied) return Ended(RestoreResult::kPlayerFileReadOnly, path);
    if (probed != FileResult::kOk) {
      return Ended(RestoreResult::kPlayerFileUnopenable, path, probed);
    }
  }
  return std::nullopt;
}

// Whether the folder's player files are, name for name and byte for byte, those of the backup
// folder `backup`, and those what its manifest lists. Each is compared with the backup's file
// first, which stops at the first piece that differs: a player file that a correction or a
// season changed costs little more than its first piece.
bool HoldsTheBackupAlready(FileLayer& files, const std::string& database, const std::string& backup,
                           const std::vector<std::string>& current, const BackupCheck& check) {
  if (current.size() != check.note.files.size()) return false;
  for (const BackupNote::File& file : check.note.files) {
    const auto same = std::find_if(current.begin(), current.end(), [&](const std::string& name) {
      return EqualIgnoringAsciiCase(name, file.name);
    });
    if (same == current.end()) return false;
    const std::string path = JoinPath(database, *same);
    std::uint64_t size = 0;
    if (files.Probe(path.c_str(), &size) != FileResult::kOk || size != file.size) return false;
    bool alike = false;
    FileDigest digest;
    if (CompareFiles(files, path, JoinPath(backup, file.name), &alike, &digest) !=
            FileResult::kOk ||
        !alike || Sha256Hex(digest.sha256) != check.sha256.at(file.name)) {
      return false;
    }
  }
  return true;
}

// Whether the copies and the commit note fit the paths Windows takes.
Stop CheckPathLengths(FileLayer& files, const std::string& database, const BackupNote& note) {
  std::string full;
  if (files.FullPath(database.c_str(), &full) != FileResult::kOk) return std::nullopt;
  std::vector<std::string> paths{RestoreCommitPath(full), RestoreDraftPath(full)};
  for (const BackupNote::File& file : note.files) paths.push_back(RestoreCopyPath(full, file.name));
  for (const std::string& path : paths) {
    if (path.size() > kLongestFilePath) return Ended(RestoreResult::kPathTooLong, path);
  }
  return std::nullopt;
}

// What a restore has copied into the database folder, removed again unless it commits.
class RestoreCopies {
 public:
  explicit RestoreCopies(FileLayer& files) : files_(files) {}
  ~RestoreCopies() {
    if (committed_) return;
    // As far as the disk lets: what stays is cleared by the next restore.
    for (const std::string& copy : copies_) BestEffort(files_.Remove(copy.c_str()));
  }
  RestoreCopies(const RestoreCopies&) = delete;
  RestoreCopies& operator=(const RestoreCopies&) = delete;

  void Made(const std::string& copy) { copies_.push_back(copy); }
  // The commit stands, or may: the copies stay for the swap or the next restore.
  void Keep() { committed_ = true; }

 private:
  FileLayer& files_;
  std::vector<std::string> copies_;
  bool committed_ = false;
};

// Step 1: the copies, hashed as they are made and held to the manifest once more.
Stop CopyIn(FileLayer& files, const std::string& database, const std::string& backup,
            const BackupCheck& check, RestoreCopies* copies,
            std::vector<CommitNote::File>* restored) {
  for (const BackupNote::File& file : check.note.files) {
    const std::string copy = RestoreCopyPath(database, file.name);
    const std::string source = JoinPath(backup, file.name);
    FileDigest digest;
    const FileResult copied = CopyFileDurably(files, source, copy, &digest);
    if (copied == FileResult::kOk) copies->Made(copy);
    if (copied != FileResult::kOk) return Ended(RestoreResult::kCopyFailed, source, copied);
    const std::string& listed = check.sha256.at(file.name);
    if (digest.size != file.size || Sha256Hex(digest.sha256) != listed) {
      // What was read is what the backup holds: it is not what its manifest says.
      RestoreOutcome unsound = Ended(RestoreResult::kUnsound, source);
      unsound.problem = digest.size < file.size   ? BackupProblem::kShorter
                        : digest.size > file.size ? BackupProblem::kLonger
                                                  : BackupProblem::kDifferentContents;
      unsound.problem_file = file.name;
      return unsound;
    }
    restored->push_back({file.name, listed});
  }
  return std::nullopt;
}

// Step 3: the commit note, written aside and renamed into place. Nothing to go on.
Stop Commit(FileLayer& files, const std::string& database, const CommitNote& commit,
            RestoreCopies* copies) {
  const std::string text = FormatCommit(commit);
  CommitNote again;
  // The next run must be able to read what it would have to finish from.
  if (text.size() > kLargestNote || !ParseCommit(text, &again)) {
    return Ended(RestoreResult::kCannotStart, database, FileResult::kFailed);
  }
  const std::string draft = RestoreDraftPath(database);
  const std::string note = RestoreCommitPath(database);
  FileResult result = WriteNewFileDurably(files, draft, text);
  if (result == FileResult::kOk) result = ReplaceFileDurably(files, draft, note);
  if (result == FileResult::kOk) {
    copies->Keep();
    return std::nullopt;
  }
  std::uint64_t size = 0;
  const FileResult probed = files.Probe(note.c_str(), &size);
  if (probed == FileResult::kNotFound) {
    // Not committed: the folder is as it was; the copies go, the kept backup stays a backup.
    BestEffort(files.Remove(draft.c_str()));
    return Ended(RestoreResult::kCannotStart, database, result);
  }
  // Whether the commit stands is not known: the copies stay for the next restore, which
  // finishes from the note if there is one and clears them away if not.
  copies->Keep();
  return Ended(RestoreResult::kCutShort, database, result);
}

// Steps 1 to 4 for the checked backup `backup`.
RestoreOutcome Replace(FileLayer& files, Process& process, const RestoreRequest& request,
                       const std::string& backup, const BackupCheck& check,
                       const std::vector<std::string>& current) {
  const std::string& database = request.database;
  RestoreCopies copies(files);
  CommitNote commit;
  commit.backup = LastPathName(backup);
  if (Stop stop = CopyIn(files, database, backup, check, &copies, &commit.restored)) return *stop;

  RestoreOutcome outcome = Ended(RestoreResult::kRestored, database);
  if (!current.empty()) {
    if (Stop kept = KeepPlayerFiles(files, process, request, BackupKind::kKeptByARestore,
                                    commit.backup, RestoreResult::kCannotKeep, &outcome.keep)) {
      return *kept;
    }
    outcome.kept = outcome.keep.folder;
    commit.kept = LastPathName(outcome.kept);
    for (const ManifestLine& line : outcome.keep.manifest) {
      commit.replaced.push_back({line.name, line.sha256});
    }
  }
  if (Stop stop = Commit(files, database, commit, &copies)) {
    stop->kept = outcome.kept;
    return *stop;
  }
  const FileResult swapped = Swap(files, database, commit);
  if (swapped != FileResult::kOk) {
    RestoreOutcome cut = Ended(RestoreResult::kCutShort, database, swapped);
    cut.kept = outcome.kept;
    return cut;
  }
  outcome.files = commit.restored.size();
  return outcome;
}

}  // namespace

RestoreOutcome RestoreBackup(FileLayer& files, Process& process, const RestoreRequest& request) {
  const std::string& database = request.database;
  std::vector<FolderEntry> entries;
  const FileResult listed = files.ListFolder(database.c_str(), &entries);
  if (listed == FileResult::kNotFound) return Ended(RestoreResult::kNoSuchFolder, database);
  if (listed != FileResult::kOk) return Ended(RestoreResult::kFolderUnreadable, database, listed);
  if (FindEntryOfKind(entries, OwnedName::kRestoreCommit) != nullptr) {
    return FinishCutShort(files, process, request, entries);
  }
  ClearLeftovers(files, database, entries, Leftovers::kAll);

  std::string backup;
  if (Stop stop = request.named.empty() ? FindNewest(files, request, &backup)
                                        : FindNamed(files, database, request.named, &backup)) {
    return *stop;
  }
  // The files' contents are held to the manifest as they are copied, in the same read.
  const BackupCheck check = CheckBackup(files, backup, CheckDepth::kLengths, request.identity);
  RestoreOutcome refused = Ended(RestoreResult::kUnsound, backup);
  refused.backup = backup;
  refused.note = check.note;
  refused.origin = check.origin;
  if (check.problem != BackupProblem::kNone) {
    refused.problem = check.problem;
    refused.problem_file = check.problem_file;
    return refused;
  }
  if (check.origin == BackupOrigin::kOtherDatabase) {
    refused.result = RestoreResult::kOtherDatabase;
    return refused;
  }
  if (Stop stop = CheckPlayerFiles(files, database, entries, check.note)) return *stop;
  const std::vector<std::string> current = PlayerFileNames(entries);
  if (HoldsTheBackupAlready(files, database, backup, current, check)) {
    refused.result = RestoreResult::kAlreadyHolds;
    return refused;
  }
  if (Stop stop = CheckPathLengths(files, database, check.note)) return *stop;

  RestoreOutcome outcome = Replace(files, process, request, backup, check, current);
  outcome.backup = backup;
  outcome.note = check.note;
  outcome.origin = check.origin;
  return outcome;
}

bool HoldsBackupAlready(FileLayer& files, const std::string& database, const std::string& backup,
                        const BackupCheck& check) {
  std::vector<FolderEntry> entries;
  return check.problem == BackupProblem::kNone &&
         files.ListFolder(database.c_str(), &entries) == FileResult::kOk &&
         HoldsTheBackupAlready(files, database, backup, PlayerFileNames(entries), check);
}

bool RestorePending(FileLayer& files, const std::string& database) {
  std::vector<FolderEntry> entries;
  return files.ListFolder(database.c_str(), &entries) == FileResult::kOk &&
         FindEntryOfKind(entries, OwnedName::kRestoreCommit) != nullptr;
}

}  // namespace qrv
