// Taking a backup of a database folder's player files, published only when whole: the one that
// the correction command takes before it changes the first record, and the one that a restore
// takes of the files it replaces. Returns an outcome and prints nothing.
//
// A backup is the folder zt2019fix-backup-YYYYMMDD-HHMMSS (backup_names.h) inside the database
// folder, holding a copy of every player file there, SHA256SUMS, backup.txt (backup_note.h)
// and, where the caller gives one, changes.txt.
//
// The durability order, which the backup tests check over the calls recorded on the way (see
// also D1 to D5 of platform/durable_files.h):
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
#include <functional>
#include <string>
#include <vector>

#include "backups/backup_note.h"
#include "platform/file_layer.h"
#include "platform/process.h"

namespace qrv {

// What to back up and what to say of it.
struct BackupRequest {
  std::string database;       // the database folder: its full path (DatabaseIdentity::place)
  std::string folder;         // the folder as the command was given it, for the note; "": database
  DatabaseIdentity identity;  // its name, version and place (IdentifyDatabase), for the note
  BackupKind kind = BackupKind::kCorrection;  // what the backup is; never kUnrecorded
  std::string of;  // the kept kinds: the backup folder that the restore or finish puts back
  std::int64_t players_changed = -1;  // -1: not counted
  // The whole text of changes.txt, given the backup's name and its note; none when empty.
  std::function<std::string(const std::string& backup_name, const BackupNote& note)> changes;
  // Taken before the player files are rewritten: these of them (the data file and its index)
  // must open for writing now, or the backup is refused before anything is made, as a backup
  // of files that cannot be corrected would only be one more of the same.
  std::vector<std::string> must_be_writable;
};

// How TakeBackup ended.
enum class BackupResult {
  kTaken,              // published: `folder` is the backup, `note` its note
  kNoPlayerFile,       // the folder holds no player file: a backup would be no way back
  kFolderUnreadable,   // the database folder cannot be listed (`cause`)
  kRestorePending,     // a restore of it was cut short and must be finished first (`path`)
  kNotWritable,        // `path` of must_be_writable is read-only (`cause` kDenied) or in use
  kNoteUnreadable,     // an earlier backup's note (`path`) cannot be read for a failure of the
                       // disk: the order is unknown
  kSequenceExhausted,  // the sound notes' highest sequence leaves none below kLastSequence
  kNoFreeName,         // every name tried for this second is taken
  kPathTooLong,        // `path` would be longer than Windows takes
  kFailed,             // a step failed: `path` is the file or folder, `cause` the disk's answer
};

struct [[nodiscard]] BackupOutcome {
  BackupResult result = BackupResult::kFailed;
  FileResult cause = FileResult::kOk;  // the disk's answer, where one decided
  std::string path;                    // what the result names
  std::string folder;                  // kTaken: the backup folder
  BackupNote note;                     // kTaken: the note written
  std::vector<ManifestLine> manifest;  // kTaken: the manifest written
};

// Takes a backup of every player file of request.database under the protocol above. Its
// sequence is one above the highest of the sound notes beside it: a note that is damaged, at the
// limit or of two kinds blocks no backup. A backup kept by a finish is taken while the
// restore's commit note stands; any other is refused then. On a failure what was made of the
// backup has been removed again (as far as the disk lets), and nothing else was touched.
BackupOutcome TakeBackup(FileLayer& files, Process& process, const BackupRequest& request);

}  // namespace qrv
