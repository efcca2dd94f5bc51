// Checking a backup and listing a database folder's backups: what is wrong with one is a
// BackupProblem, from one table of codes and texts, and a listing that read only the notes has
// a type of its own, so that it cannot be taken for a checked one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "backups/backup_note.h"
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

// The database a backup is held to: the folder it stands in, by its own name and version.
// Two databases are the same when their names are equal but for ASCII case and their
// versions are equal; what a note does not tell is not held against it.
bool SameDatabase(const DatabaseIdentity& a, const DatabaseIdentity& b);

// The identity of the database folder `database` of format version `version`: its own name
// is the last part of its full path. kOk, or why the path cannot be taken apart.
[[nodiscard]] FileResult IdentifyDatabase(FileLayer& files, const std::string& database,
                                          std::int32_t version, DatabaseIdentity* identity);

// The database that the folder text `folder` (as a command or the settings give it) names,
// of `version`: its name is the text's last part, "" where that names no folder of its own
// (".", "..", a drive).
DatabaseIdentity FolderTextDatabase(const std::string& folder, std::int32_t version);

// The database a note says its backup was taken of: its Database name and version, or for an
// older note the last part of its folder text.
DatabaseIdentity NoteDatabase(const BackupNote& note);

// What reading a backup's note alone found; says nothing of its files.
struct NoteRead {
  BackupProblem problem = BackupProblem::kNone;  // kNone, kNoNote, kNoteUnreadable, kNoteDamaged
  BackupNote note;                               // when problem is kNone

  bool readable() const { return problem == BackupProblem::kNone; }
};

// Reads the note of the backup folder `backup`. A note longer than kLargestNote, or a folder
// under its name, is damaged; only a failure of the disk is kNoteUnreadable.
NoteRead ReadBackupNote(FileLayer& files, const std::string& backup);

// What checking a backup found.
struct BackupCheck {
  CheckDepth depth = CheckDepth::kWhole;
  bool note_readable = false;  // `note` holds the note
  BackupNote note;
  BackupProblem problem = BackupProblem::kNone;  // kNone: sound
  std::string problem_file;                      // the file at fault, "" for the whole backup
  std::map<std::string, std::string> sha256;     // when sound: each file's SHA-256, as listed
  bool other_database = false;                   // the note says it was taken of another one

  // Every file is as the manifest and the note say (by length alone with kLengths), and
  // the backup is of the database it was held to.
  bool sound() const { return problem == BackupProblem::kNone && !other_database; }
};

// Checks the backup folder `backup`: its note and its manifest are present and agree, name
// player files only, every file they list is there with its length (and with kWhole its
// SHA-256), and it holds no other player file; and it was taken of `database` (other_database
// when its note says otherwise).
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
