// Checking a backup against its note and manifest, and listing a folder's backups.
#include "backups/backup_check.h"

#include <algorithm>

#include "backups/backup_names.h"
#include "base/ascii.h"
#include "base/windows_path.h"
#include "platform/database_library.h"
#include "platform/durable_files.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

// The entry `name` of `entries`, or null.
const FolderEntry* EntryNamed(const std::vector<FolderEntry>& entries, std::string_view name) {
  // Case is ignored because Windows finds a file under either spelling; CheckFiles asks for the
  // exact spelling on top of this. The pointer goes into `entries`, so it is good only while that
  // vector is unchanged.
  for (const FolderEntry& entry : entries) {
    if (EqualIgnoringAsciiCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

// Reads the small text file `name` of `folder`, listed as `entries`: kOk; kNotFound when there
// is none; kFailed (with *damaged) when it is no file or too long for a note; or the disk's
// failure.
FileResult ReadNoteFile(FileLayer& files, const std::string& folder,
                        const std::vector<FolderEntry>& entries, const char* name, bool* damaged,
                        std::string* text) {
  *damaged = false;
  const FolderEntry* entry = EntryNamed(entries, name);
  if (entry == nullptr) return FileResult::kNotFound;
  const std::string path = JoinPath(folder, entry->name);
  std::uint64_t size = 0;
  // A folder is not probed: kFailed merely fills the result, and the next test catches the folder
  // before the result is looked at.
  const FileResult probed =
      entry->is_folder ? FileResult::kFailed : files.Probe(path.c_str(), &size);
  // The length is tested before the file is read, so an oversized file is never taken into memory.
  // Exactly kLargestNote bytes still passes. This returns kFailed just as a disk failure may, so a
  // caller has to look at *damaged before it judges the result.
  if (entry->is_folder || (probed == FileResult::kOk && size > kLargestNote)) {
    *damaged = true;
    return FileResult::kFailed;
  }
  if (probed != FileResult::kOk) return probed;
  return ReadSmallFile(files, path, kLargestNote, text);
}

// The full path of the file `name` of the folder `folder` in *path: kOk, or the disk's answer
// when the folder's full path is not known. A path longer than kLongestFilePath is one that no
// call of the programs can reach on Windows.
FileResult FullPathOf(FileLayer& files, const std::string& folder, const std::string& name,
                      std::string* path) {
  // The folder's trailing separators go before the name is joined on, so that they don't add to
  // the length the callers measure. On failure *path is left as it was.
  std::string full;
  const FileResult result = files.FullPath(folder.c_str(), &full);
  if (result == FileResult::kOk) *path = JoinPath(WithoutTrailingSeparators(full), name);
  return result;
}

// Works from a listing the caller already has, so CheckBackup lists the folder once for the note,
// the manifest and the copies. The tests run from "no note at all" to "a note with unusable
// contents", and the first that applies is the one told.
NoteRead ReadNoteOf(FileLayer& files, const std::string& backup,
                    const std::vector<FolderEntry>& entries) {
  NoteRead read;
  if (EntryNamed(entries, kNoteFileName) == nullptr) {
    read.problem = BackupProblem::kNoNote;
    return read;
  }
  std::string full;
  if (FullPathOf(files, backup, kNoteFileName, &full) != FileResult::kOk) {
    read.problem = BackupProblem::kNoteUnreadable;
    return read;
  }
  // Tested before the read, since a read of such a path would fail and be told as a failure of
  // another kind.
  if (full.size() > kLongestFilePath) {
    read.problem = BackupProblem::kPathTooLong;
    return read;
  }
  bool damaged = false;
  std::string text;
  const FileResult result = ReadNoteFile(files, backup, entries, kNoteFileName, &damaged, &text);
  // The listing did hold the note, so kNotFound here means it went away between the listing and
  // the read.
  if (result == FileResult::kNotFound) {
    read.problem = BackupProblem::kNoNote;
  } else if (damaged || (result == FileResult::kOk && !ParseNote(text, &read.note))) {
    read.problem = BackupProblem::kNoteDamaged;
  } else if (result != FileResult::kOk) {
    read.problem = BackupProblem::kNoteUnreadable;
  } else if (!read.note.KindAgrees()) {
    // In this case and the next, read.note stays filled although readable() is false; CheckBackup
    // then doesn't take the note over.
    read.problem = BackupProblem::kKindDisagrees;
  } else if (read.note.sequence >= kLastSequence) {
    read.problem = BackupProblem::kSequenceAtLimit;
  }
  return read;
}

// Always returns false, so a check can record its finding and give up in one return statement. A
// second call would overwrite the first finding, which is why the checks stop at the first
// problem.
bool Failed(BackupCheck* check, BackupProblem problem, const std::string& file) {
  check->problem = problem;
  check->problem_file = file;
  return false;
}

// The manifest of a backup whose note has been read: it agrees with the note and names the
// player files a database needs. False after recording what is wrong.
bool CheckManifest(FileLayer& files, const std::string& backup,
                   const std::vector<FolderEntry>& entries, BackupCheck* check,
                   std::vector<ManifestLine>* manifest) {
  bool damaged = false;
  std::string text;
  const FileResult read = ReadNoteFile(files, backup, entries, kManifestFileName, &damaged, &text);
  if (read == FileResult::kNotFound) return Failed(check, BackupProblem::kNoManifest, "");
  // `damaged` comes first because ReadNoteFile pairs it with kFailed, which would otherwise be
  // told as unreadable. ParseManifest runs only on text that was really read.
  if (damaged || (read == FileResult::kOk && !ParseManifest(text, manifest))) {
    return Failed(check, BackupProblem::kManifestDamaged, kManifestFileName);
  }
  if (read != FileResult::kOk) {
    return Failed(check, BackupProblem::kManifestUnreadable, kManifestFileName);
  }
  // Names first: a restore writes what these lists name, and only player files may be named.
  for (const BackupNote::File& file : check->note.files) {
    if (!IsPlayerFileName(file.name))
      return Failed(check, BackupProblem::kNotAPlayerFile, file.name);
  }
  for (const ManifestLine& line : *manifest) {
    if (!IsPlayerFileName(line.name))
      return Failed(check, BackupProblem::kNotAPlayerFile, line.name);
  }
  // Equal counts, and each manifest name present in the note, spelled the same. With qrvplyr.dat
  // and qrvplyr.idx in the note and only qrvplyr.dat in the manifest, 1 != 2 and the lists
  // disagree.
  bool agree = manifest->size() == check->note.files.size();
  for (const ManifestLine& line : *manifest) {
    agree =
        agree && std::any_of(check->note.files.begin(), check->note.files.end(),
                             [&](const BackupNote::File& file) { return file.name == line.name; });
  }
  if (!agree) return Failed(check, BackupProblem::kListsDisagree, kManifestFileName);
  const std::pair<const char*, BackupProblem> needed[] = {
      {kDataFileExtension, BackupProblem::kNoDataFile},
      {kIndexFileExtension, BackupProblem::kNoIndexFile}};
  // Two empty lists agree with each other, so it is this loop that turns them down, as
  // kNoDataFile. The data file is looked for first and is the one told when both are absent.
  for (const auto& [extension, problem] : needed) {
    const std::string wanted = std::string(kPlayerFileName) + extension;
    if (std::none_of(manifest->begin(), manifest->end(), [&](const ManifestLine& line) {
          return EqualIgnoringAsciiCase(line.name, wanted);
        })) {
      return Failed(check, problem, kManifestFileName);
    }
  }
  return true;
}

// Every listed file as listed, and no player file beside them. False after recording what is
// wrong.
bool CheckFiles(FileLayer& files, const std::string& backup,
                const std::vector<FolderEntry>& entries, const std::vector<ManifestLine>& manifest,
                BackupCheck* check) {
  for (const ManifestLine& line : manifest) {
    // Always finds an entry, because CheckManifest has matched each manifest name to the note with
    // this same comparison. CheckFiles must therefore not run unless CheckManifest returned true.
    const auto listed =
        std::find_if(check->note.files.begin(), check->note.files.end(),
                     [&](const BackupNote::File& file) { return file.name == line.name; });
    const FolderEntry* entry = EntryNamed(entries, line.name);
    // A copy whose name differs in case alone counts as missing. The search for unlisted files
    // below compares exactly too, and relies on this.
    if (entry == nullptr || entry->name != line.name) {
      return Failed(check, BackupProblem::kMissing, line.name);
    }
    if (entry->is_folder) return Failed(check, BackupProblem::kIsAFolder, line.name);
    std::string full;
    if (FullPathOf(files, backup, line.name, &full) != FileResult::kOk) {
      return Failed(check, BackupProblem::kUnreadable, line.name);
    }
    if (full.size() > kLongestFilePath) {
      return Failed(check, BackupProblem::kPathTooLong, line.name);
    }
    FileDigest digest;
    const std::string path = JoinPath(backup, line.name);
    // With kLengths only digest.size is filled in; digest.sha256 means nothing then, hence the
    // depth test before the hashes are compared.
    const FileResult read = check->depth == CheckDepth::kWhole
                                ? DigestFile(files, path, &digest)
                                : files.Probe(path.c_str(), &digest.size);
    if (read == FileResult::kNotFound) return Failed(check, BackupProblem::kMissing, line.name);
    if (read != FileResult::kOk) return Failed(check, BackupProblem::kUnreadable, line.name);
    // Lengths are held to the note, hashes to the manifest. If the note says 3000 bytes, a copy of
    // 2999 is kShorter and one of 3001 is kLonger; a changed byte in a copy of 3000 gets past both
    // and shows only in the hash.
    if (digest.size < listed->size) return Failed(check, BackupProblem::kShorter, line.name);
    if (digest.size > listed->size) return Failed(check, BackupProblem::kLonger, line.name);
    if (check->depth == CheckDepth::kWhole && Sha256Hex(digest.sha256) != line.sha256) {
      return Failed(check, BackupProblem::kDifferentContents, line.name);
    }
  }
  // The reverse direction: what the folder holds but the manifest doesn't name. A stray file
  // qrvplyr.jnl gives kNotListed, a folder qrvplyr.old gives kIsAFolder, and names that are not
  // player files are passed over.
  for (const FolderEntry& entry : entries) {
    if (!IsPlayerFileName(entry.name)) continue;
    const bool listed =
        std::any_of(manifest.begin(), manifest.end(),
                    [&](const ManifestLine& line) { return line.name == entry.name; });
    if (!listed) {
      return Failed(check, entry.is_folder ? BackupProblem::kIsAFolder : BackupProblem::kNotListed,
                    entry.name);
    }
  }
  return true;
}

// Newest first: by sequence, then by name; unreadable notes last.
template <typename Found, typename Readable, typename NoteOf>
void SortNewestFirst(std::vector<Found>* found, Readable readable, NoteOf note_of) {
  std::sort(found->begin(), found->end(), [&](const Found& a, const Found& b) {
    // Readability is settled first, so note_of is asked only when both notes are readable.
    // Sequences 3, 2 and 1 keep that order even if the folder names carry the years 2025, 2023 and
    // 2024.
    if (readable(a) != readable(b)) return readable(a);
    if (readable(a) && note_of(a).sequence != note_of(b).sequence) {
      return note_of(a).sequence > note_of(b).sequence;
    }
    // The arguments are swapped to put the later name first: among unreadable notes, a folder of
    // 2099 comes before one of 2098.
    return BackupFolderTakenBefore(b.name, a.name);
  });
}

// The backup folders of `database`, by name.
FileResult BackupFolderNames(FileLayer& files, const std::string& database,
                             std::vector<std::string>* names) {
  names->clear();
  std::vector<FolderEntry> entries;
  const FileResult listed = files.ListFolder(database.c_str(), &entries);
  if (listed != FileResult::kOk) return listed;
  for (const FolderEntry& entry : entries) {
    // KindOfName is also told whether the entry is a folder, so a plain file with a backup's name
    // is left out.
    if (KindOfName(entry.name, entry.is_folder) == OwnedName::kBackupFolder) {
      names->push_back(entry.name);
    }
  }
  return FileResult::kOk;
}

}  // namespace

const char* BackupProblemText(BackupProblem problem) {
  switch (problem) {
#define QRV_BACKUP_PROBLEM_TEXT(name, text) \
  case BackupProblem::name:                 \
    return text;
    // Expands to one case for each line of the table, so a new problem gets its text here without
    // an edit.
    QRV_BACKUP_PROBLEMS(QRV_BACKUP_PROBLEM_TEXT)
#undef QRV_BACKUP_PROBLEM_TEXT
  }
  // Reached only by a value outside the table; it keeps the result from being null.
  return "unknown problem";
}

NoteRead ReadBackupNote(FileLayer& files, const std::string& backup) {
  std::vector<FolderEntry> entries;
  const FileResult listed = files.ListFolder(backup.c_str(), &entries);
  // A backup folder that isn't there is told as having no note; CheckBackup calls any listing
  // failure kFolderUnreadable instead.
  if (listed == FileResult::kNotFound) return {BackupProblem::kNoNote, {}};
  if (listed != FileResult::kOk) return {BackupProblem::kNoteUnreadable, {}};
  return ReadNoteOf(files, backup, entries);
}

BackupCheck CheckBackup(FileLayer& files, const std::string& backup, CheckDepth depth,
                        const DatabaseIdentity& database) {
  BackupCheck check;
  check.depth = depth;
  std::vector<FolderEntry> entries;
  if (files.ListFolder(backup.c_str(), &entries) != FileResult::kOk) {
    Failed(&check, BackupProblem::kFolderUnreadable, "");
    return check;
  }
  NoteRead read = ReadNoteOf(files, backup, entries);
  if (!read.readable()) {
    Failed(&check, read.problem, read.problem == BackupProblem::kNoNote ? "" : kNoteFileName);
    return check;
  }
  // Set before the manifest and the copies are checked, so a backup with damaged files still has
  // its note and keeps its place in a listing.
  check.note_readable = true;
  check.note = std::move(read.note);
  // The origin is kept apart from `problem`: a backup of another database can end with kNone and
  // still not be sound().
  check.origin = OriginOf(files, check.note, database);
  std::vector<ManifestLine> manifest;
  if (!CheckManifest(files, backup, entries, &check, &manifest) ||
      !CheckFiles(files, backup, entries, manifest, &check)) {
    return check;
  }
  // Filled only once all checks have passed. With kLengths these are the manifest's digests as
  // written, not compared with the files' bytes.
  for (const ManifestLine& line : manifest) check.sha256[line.name] = line.sha256;
  return check;
}

FileResult ListBackups(FileLayer& files, const std::string& database, CheckDepth depth,
                       const DatabaseIdentity& identity, std::vector<CheckedBackup>* backups) {
  backups->clear();
  std::vector<std::string> names;
  const FileResult listed = BackupFolderNames(files, database, &names);
  if (listed != FileResult::kOk) return listed;
  for (const std::string& name : names) {
    // A faulty backup is listed with its problem and doesn't fail the listing.
    backups->push_back({name, CheckBackup(files, JoinPath(database, name), depth, identity)});
  }
  // The second lambda names its return type so that it gives a reference; without it, each
  // comparison would copy whole notes.
  SortNewestFirst(
      backups, [](const CheckedBackup& b) { return b.check.note_readable; },
      [](const CheckedBackup& b) -> const BackupNote& { return b.check.note; });
  return FileResult::kOk;
}

FileResult ListBackupNotes(FileLayer& files, const std::string& database,
                           std::vector<NotedBackup>* backups) {
  backups->clear();
  std::vector<std::string> names;
  const FileResult listed = BackupFolderNames(files, database, &names);
  if (listed != FileResult::kOk) return listed;
  for (const std::string& name : names) {
    backups->push_back({name, ReadBackupNote(files, JoinPath(database, name))});
  }
  // readable() is the same condition that sets note_readable in CheckBackup, so both listings come
  // out in the same order.
  SortNewestFirst(
      backups, [](const NotedBackup& b) { return b.note.readable(); },
      [](const NotedBackup& b) -> const BackupNote& { return b.note.note; });
  return FileResult::kOk;
}

}  // namespace qrv
