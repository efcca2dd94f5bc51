// Checking a backup and listing a database folder's backups: what is wrong with one is a
// BackupProblem, from one table of codes and texts, and a listing that read only the notes has
// a type of its own, so that it cannot be taken for a checked one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "backups/backup_note.h"
#include "backups/database_identity.h"
#include "platform/file_layer.h"

namespace qrv {

// What can be wrong with a backup, one line each: name and the text BackupProblemText gives.
// Where a problem lies in one file, the check names that file beside the code.
#define QRV_BACKUP_PROBLEMS(X)                                                             \
  X(kNone, "checks out")                                                                   \
  X(kFolderUnreadable, "cannot be read")                 /* the backup folder itself */    \
  X(kNoNote, "no note (backup.txt): not a whole backup") /* a backup cut short */          \
  X(kNoteUnreadable, "cannot be read")                   /* backup.txt: the disk failed */ \
  X(kNoteDamaged, "damaged")                             /* backup.txt: not a note */      \
  X(kKindDisagrees, "says two kinds of backup: its Kind and its Taken before disagree")    \
  X(kSequenceAtLimit, "holds the last sequence there is, so no backup can follow it")      \
  X(kPathTooLong, "has a path longer than Windows takes")                                  \
  X(kNoManifest, "no manifest (SHA256SUMS)")                                               \
  X(kManifestUnreadable, "cannot be read") /* SHA256SUMS */                                \
  X(kManifestDamaged, "damaged")           /* SHA256SUMS */                                \
  X(kNotAPlayerFile, "is not a player file (qrvplyr.*): a backup holds player files only") \
  X(kListsDisagree, "does not list the files that backup.txt lists") /* SHA256SUMS */      \
  X(kNoDataFile, "lists no qrvplyr.dat")                             /* SHA256SUMS */      \
  X(kNoIndexFile, "lists no qrvplyr.idx")                            /* SHA256SUMS */      \
  X(kMissing, "missing")                                                                   \
  X(kIsAFolder, "is a folder, not a player file")                                          \
  X(kUnreadable, "cannot be read")                                                         \
  X(kShorter, "shorter than when it was backed up")                                        \
  X(kLonger, "longer than when it was backed up")                                          \
  X(kDifferentContents, "different contents (its SHA-256 is not the one in SHA256SUMS)")   \
  X(kNotListed, "not listed in SHA256SUMS")

#define QRV_BACKUP_PROBLEM_ENUMERATOR(name, text) name,
enum class BackupProblem { QRV_BACKUP_PROBLEMS(QRV_BACKUP_PROBLEM_ENUMERATOR) };
#undef QRV_BACKUP_PROBLEM_ENUMERATOR

// The text of `problem` in QRV_BACKUP_PROBLEMS. Never null.
const char* BackupProblemText(BackupProblem problem);

// How far a check looks into the files.
enum class CheckDepth {
  kWhole,    // every file is read whole and hashed
  kLengths,  // only their lengths: for a listing, or a caller that hashes them as it copies
};

// What reading a backup's note alone found; says nothing of its files.
struct [[nodiscard]] NoteRead {
  // kNone: a sound note. kNoNote, kNoteUnreadable, kNoteDamaged: none to go by; kPathTooLong:
  // the note's path is longer than Windows takes; kKindDisagrees, kSequenceAtLimit: a note
  // was read (`note`) but nothing may be taken from it.
  BackupProblem problem = BackupProblem::kNone;
  BackupNote note;  // when problem is kNone, kKindDisagrees or kSequenceAtLimit

  // The note is sound: its order and its kind can be gone by.
  bool readable() const { return problem == BackupProblem::kNone; }
};

// Reads the note of the backup folder `backup`. A note longer than kLargestNote, or a folder
// under its name, is damaged; only a failure of the disk is kNoteUnreadable.
NoteRead ReadBackupNote(FileLayer& files, const std::string& backup);

// What checking a backup found.
struct [[nodiscard]] BackupCheck {
  CheckDepth depth = CheckDepth::kWhole;
  bool note_readable = false;  // `note` holds the note
  BackupNote note;
  BackupProblem problem = BackupProblem::kNone;       // kNone: sound
  std::string problem_file;                           // the file at fault, "" for the whole backup
  std::map<std::string, std::string> sha256;          // when sound: each file's SHA-256, as listed
  BackupOrigin origin = BackupOrigin::kThisDatabase;  // when the note is readable

  // Every file is as the manifest and the note say (by length alone with kLengths), and the
  // backup is of the database it was held to (taken here or elsewhere).
  bool sound() const {
    return problem == BackupProblem::kNone && origin != BackupOrigin::kOtherDatabase;
  }
  // Sound, and every byte was read to say so: only then does a backup "check out".
  bool checked_whole() const { return sound() && depth == CheckDepth::kWhole; }
};

// Checks the backup folder `backup`: its note is sound, its note and its manifest are present
// and agree, name player files only, every file they list is there with its length (and with
// kWhole its SHA-256), and it holds no other player file; and where it was taken (`origin`)
// against `database` (IdentifyDatabase).
BackupCheck CheckBackup(FileLayer& files, const std::string& backup, CheckDepth depth,
                        const DatabaseIdentity& database);

// A backup found in a database folder, checked.
struct CheckedBackup {
  std::string name;  // the folder's name
  BackupCheck check;
};

// A backup found in a database folder, its note read and nothing else.
struct NotedBackup {
  std::string name;
  NoteRead note;
};

// Every backup folder in `database`, checked to `depth` against `identity`, newest first: by
// the sequence of their notes, then by name; those without a readable note come last. kOk, or
// the listing's failure (then *backups is empty).
[[nodiscard]] FileResult ListBackups(FileLayer& files, const std::string& database,
                                     CheckDepth depth, const DatabaseIdentity& identity,
                                     std::vector<CheckedBackup>* backups);

// The same with only their notes read, in the same order.
[[nodiscard]] FileResult ListBackupNotes(FileLayer& files, const std::string& database,
                                         std::vector<NotedBackup>* backups);

}  // namespace qrv
