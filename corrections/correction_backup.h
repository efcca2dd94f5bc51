// The backups of a database's player files: the one that the correction command takes before
// it changes the first record, the one that qrvdb restore takes of the files it replaces, and
// how both are published, described, checked and found again.
//
// A backup is the folder zt2019fix-backup-YYYYMMDD-HHMMSS (local time; "-2", "-3", ...
// appended while the name is taken) inside the database folder. It holds a copy of every
// player file there (qrvplyr.* of any case: the database library derives the names of the
// data file and its index from the base path qrvplyr) and:
//   SHA256SUMS   the manifest: one line per player file, its SHA-256 in 64 lower-case hex
//                digits, two spaces and its name, LF line ends, in name order; the form that
//                `sha256sum -c` checks and that `certutil -hashfile FILE SHA256` prints;
//   backup.txt   the note (CR LF lines "Key: value"): the database folder, the time, the
//                order in which the folder's backups were taken (a sequence number one above
//                the highest before it, so that a clock set back cannot make an older backup
//                look newer), what it was taken before, how many players that changed, and
//                every player file's length;
//   changes.txt  (before a correction) a header on how to undo, then qrvdb scan's readable
//                report of the records about to be rewritten, CR LF line ends.
//
// A backup is published only when whole. The durability order, which the backup tests check
// over the calls recorded on the way (see also D1 to D5 of platform/durable_files.h):
//   B1. Everything is made inside a folder zt2019fix-partial-..., whose entry is made durable
//       before anything is made in it; nothing is created under a backup folder's name.
//   B2. Every copy is synced at its final length, and its entry made durable, before the
//       manifest is created.
//   B3. The manifest is the last file made, and it is synced and its entry made durable
//       before the folder is renamed.
//   B4. The rename of the partial folder to its backup name is the last change; its entry is
//       made durable (SyncFolderOf naming the backup folder) before the call returns.
//   B5. Of the database folder's own entries, the backup only reads the player files; the only
//       other entries it changes are partial folders (its own, and those that a backup cut
//       short left behind, which it clears away first).
// A crash before B4 leaves at most a partial folder, which restore never takes and the next
// backup or restore clears away (a clearing cut short leaves a partial folder too).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/windows_path.h"
#include "platform/file_layer.h"
#include "platform/process.h"
#include "playerdb/player_record.h"

namespace qrv {

inline constexpr const char kBackupFolderPrefix[] = "zt2019fix-backup-";
inline constexpr const char kPartialFolderPrefix[] = "zt2019fix-partial-";
inline constexpr const char kChangesFileName[] = "changes.txt";
inline constexpr const char kManifestFileName[] = "SHA256SUMS";
inline constexpr const char kNoteFileName[] = "backup.txt";
// What a restore keeps in the database folder while it works; see tools/qrvdb/restore.h.
inline constexpr const char kRestoreFilePrefix[] = "zt2019fix-restore-";
inline constexpr const char kRestoreCommitName[] = "zt2019fix-restore-commit.txt";

// What the correction command's backup is taken before.
inline constexpr const char kTakenBeforeCorrection[] = "correcting the database";

// True for the name of a player file: "qrvplyr." and at least one more character, compared
// case-insensitively.
bool IsPlayerFileName(std::string_view name);

// The name of a backup folder taken at `time`: attempt 1 is zt2019fix-backup-YYYYMMDD-HHMMSS,
// attempt n > 1 the same with "-n" appended.
std::string BackupFolderName(const LocalTime& time, int attempt);

// True for a name that BackupFolderName gives (its prefix compared case-insensitively).
bool IsBackupFolderName(std::string_view name);

// True when the backup folder `a` was named before `b`, both backup folder names: by the time
// in the name, then by the attempt ("-10" after "-9").
bool BackupFolderTakenBefore(std::string_view a, std::string_view b);

// "YYYY-MM-DD HH:MM:SS".
std::string FormatLocalTime(const LocalTime& time);

// A backup's note.
struct BackupNote {
  std::string database;       // the database folder, as the command was given it
  LocalTime taken{};          // when the backup was taken
  long sequence = 0;          // one above the highest of the folder's backups before it
  std::string taken_before;   // kTakenBeforeCorrection, or "restoring zt2019fix-backup-..."
  long players_changed = -1;  // records the correction changed; -1 where nothing is counted
  struct File {
    std::string name;
    std::uint64_t size;
  };
  std::vector<File> files;  // every player file of the backup, in name order
};

std::string FormatNote(const BackupNote& note);
// False when `text` is no note: a line that is not "Key: value" of a known key, a value
// that does not parse, or a key missing.
bool ParseNote(const std::string& text, BackupNote* note);

// What checking a backup found.
struct BackupCheck {
  bool readable = false;                   // the note was read: `note` holds it
  FileResult note_read = FileResult::kOk;  // how reading the note went (kNotFound: none)
  bool sound = false;                      // every file is as the manifest and the note say
  std::string problem_file;  // when not sound: the file at fault, "" for the backup as a whole
  std::string problem;       // when not sound: what is wrong ("missing", "shorter than ...")
  BackupNote note;
  std::map<std::string, std::string> sha256;  // when sound: each file's SHA-256, as listed
  // The message for a file whose contents are not the ones the manifest lists.
  static constexpr const char kDifferentContents[] =
      "different contents (its SHA-256 is not the one in SHA256SUMS)";
};

// How far CheckBackup looks into the files.
enum class CheckDepth {
  kWhole,    // every file is read whole and hashed
  kLengths,  // only their lengths: for a caller that hashes them as it reads them anyway
};

// Checks the backup folder `backup`: its note and its manifest are present and agree, every
// player file they list is there with its length (and with kWhole its SHA-256), and it holds
// no other player file.
BackupCheck CheckBackup(FileLayer& files, const std::string& backup,
                        CheckDepth depth = CheckDepth::kWhole);

// Reads only the note of `backup` (no file is hashed): readable and note are set.
BackupCheck ReadBackupNote(FileLayer& files, const std::string& backup);

// A backup of a database folder, as ListBackups finds it.
struct FoundBackup {
  std::string name;  // the folder's name
  BackupCheck check;
};

// Every backup folder in `database`, newest first: by the sequence of their notes, then by
// name; those without a readable note come last. With `check_contents` each is checked
// whole (CheckBackup), else only its note is read. kOk, or the listing's failure.
FileResult ListBackups(FileLayer& files, const std::string& database, bool check_contents,
                       std::vector<FoundBackup>* backups);

// The player files in `database`, sorted; false when it cannot be listed.
bool ListPlayerFiles(FileLayer& files, const std::string& database,
                     std::vector<std::string>* names);

// Removes every partial backup folder among `entries`, the listing of `database`: what a
// backup cut short left behind.
void ClearPartialBackups(FileLayer& files, const std::string& database,
                         const std::vector<FolderEntry>& entries);

// What TakeBackup did.
struct BackupOutcome {
  FileResult result = FileResult::kFailed;  // kOk when the backup is published
  std::string path;  // kOk: the backup folder; otherwise the file or folder that failed
  BackupNote note;   // kOk: the note written
};

// Takes a backup of every player file of `database` under the protocol above: the note says
// it was taken before `taken_before`, having changed `players_changed` players (-1: not
// counted), and changes.txt holds `changes_report` when it is not empty. On a failure what was
// made of the backup has been removed again (as far as the disk lets), and nothing else was
// touched. kNotFound when the folder holds no player file; kLocked when a restore of it was
// cut short and must be finished first.
BackupOutcome TakeBackup(FileLayer& files, Process& process, const std::string& database,
                         const std::string& taken_before, long players_changed,
                         const std::string& changes_report);

// What the counting pass learns for the backup: whether any matched record would really
// change, and the readable report of every match.
class PendingChanges {
 public:
  // Forgets what was noted; the next notes are of the database folder `folder`.
  void Start(const std::string& folder);

  // Tests `record` against the table. On a match, notes its lines of the report and whether
  // what FindCorrection makes of a copy of it differs from it in any byte. True on a match;
  // `record` itself is never changed.
  bool Note(const PlayerRecord& record);

  const std::string& folder() const { return folder_; }
  bool any_change() const { return changed_ > 0; }
  long changed() const { return changed_; }  // matched records that would change

  // qrvdb scan's readable report of every match noted, closing count line included.
  std::string Report() const;

 private:
  std::string folder_;
  std::string lines_;
  long matched_ = 0;
  long changed_ = 0;
};

// The correction command's backup: every player file of changes.folder(), with changes.txt,
// through the installed file layer and process. True when the backup is published;
// *backup_folder (if not null) then holds its path. False when any step failed or the folder
// holds no player file: what was made of the backup has been removed again, and nothing else
// was touched.
bool BackUpPlayerFiles(const PendingChanges& changes, std::string* backup_folder);

}  // namespace qrv
