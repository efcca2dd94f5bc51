// The texts a backup and a restore keep beside the player files, and their codecs: a backup's
// note (backup.txt) and manifest (SHA256SUMS), and a restore's commit note. Anyone can edit
// them, so every parser takes any bytes and accepts only what its formatter writes.
//
// backup.txt, CR LF lines "Key: value" after a title line, in this order:
//   zt2019fix backup of a player database
//   Database folder: TEXT      the database folder, as the command was given it
//   Database name: NAME        the folder's own name, as its parent lists it
//   Database version: N        the database's format version (its VER byte)
//   Database place: PATH       the folder's full path, each part as its parent lists it
//   Taken: YYYY-MM-DD HH:MM:SS the local time it was taken
//   Sequence: N                one above the highest of the folder's backups before it, so
//                              that a clock set back cannot make an older backup look newer
//   Kind: KIND                 "correction", "kept by a restore" or "kept by a finish"
//   Taken before: TEXT         what the kind says, in words (TakenBeforeText)
//   Players changed: N         records the correction changed (absent where none is counted)
//   File: NAME, N bytes        every player file of the backup, in name order
// Database name and Database version are absent from the notes of backups taken before they
// were recorded, and Database place and Kind from those before them too: such a backup's
// database is told by the last part of its folder text, its place is not known, and its kind
// is told by its Taken before alone. The last line end may be missing, as an editor may save.
//
// SHA256SUMS: one line per player file, its SHA-256 in 64 lower-case hex digits, two spaces
// and its name, in name order; the form that `sha256sum -c` checks and that
// `certutil -hashfile FILE SHA256` prints. LF line ends (CR LF is read too, and upper-case
// digits, which are read as lower case).
//
// No value of any of these texts holds a control character: names are player files' names.
//
// zt2019fix-restore-commit.txt, CR LF lines:
//   zt2019fix restore in progress
//   Backup: NAME                      the backup folder being restored
//   Replaced files kept in: NAME      the backup of what it replaces ("" when there was none)
//   File: NAME[, SHA256 HEX]          each player file it puts back, with its SHA-256
//   Replaced: NAME, SHA256 HEX        each player file it replaces, as it was
//   End
// The SHA-256 values are absent from the notes of restores cut short before they were
// recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace qrv {

// The limits of every note, stated once. A note longer than kLargestNote is no note of ours;
// numbers have at most kMostNoteDigits digits, so that each fits a 64-bit integer.
inline constexpr std::size_t kLargestNote = 1 << 16;
inline constexpr std::size_t kMostNoteDigits = 18;
inline constexpr std::int64_t kLastSequence = 999'999'999'999'999'999;
inline constexpr std::size_t kDigestHexDigits = 64;

// What a backup is, as its note records it.
enum class BackupKind {
  kUnrecorded,      // a note written before kinds were recorded: told by its Taken before
  kCorrection,      // taken by the correction command before its first change
  kKeptByARestore,  // the player files that a restore replaced
  kKeptByAFinish,   // the player files that stood when a restore cut short was finished
};

// What the correction command's backup is taken before.
inline constexpr char kTakenBeforeCorrection[] = "correcting the database";
// What a restore's backup of the files it replaces is taken before: this and the backup's name.
inline constexpr char kTakenBeforeRestoring[] = "restoring ";
// What a finish's backup of the files that stood is taken before: this and the backup's name.
inline constexpr char kTakenBeforeFinishing[] = "finishing the restore of ";

// The Taken before text of a backup of `kind` (not kUnrecorded); `of` names the backup that
// the restore or the finish puts back.
std::string TakenBeforeText(BackupKind kind, const std::string& of);

// The kind that the Taken before text `text` belongs to: kCorrection for exactly
// kTakenBeforeCorrection, a kept kind for its prefix and a name, kUnrecorded for any other.
BackupKind KindOfTakenBefore(std::string_view text);

// "YYYY-MM-DD HH:MM:SS".
std::string FormatLocalTime(const LocalTime& time);

// The database a backup was taken of, as far as its note tells, or a database folder as it is
// on disk (database_identity.h).
struct DatabaseIdentity {
  std::string name;           // the folder's own name; "" where the note does not tell
  std::int32_t version = -1;  // its format version; -1 where the note does not tell
  std::string place;          // its full path; "" where the note does not tell
};

// A backup's note.
struct BackupNote {
  std::string database;                   // the database folder, as the command was given it
  DatabaseIdentity identity{"", -1, ""};  // the database it was taken of
  LocalTime taken{};                      // when the backup was taken
  std::int64_t sequence = 0;              // 1 to kLastSequence
  BackupKind kind = BackupKind::kUnrecorded;
  std::string taken_before;           // TakenBeforeText of its kind, or an older note's text
  std::int64_t players_changed = -1;  // records the correction changed; -1 where not counted
  struct File {
    std::string name;
    std::uint64_t size;
  };
  std::vector<File> files;  // every player file of the backup, in name order

  // The kind that the note's Taken before gives; kUnrecorded for another text.
  BackupKind TextKind() const { return KindOfTakenBefore(taken_before); }
  // False when the recorded kind and the Taken before text say different things: then the
  // note is no sound note, and nothing is taken from it.
  bool KindAgrees() const { return kind == BackupKind::kUnrecorded || kind == TextKind(); }
  // True for a backup that the correction command took: the only kind that a restore takes
  // without being told which backup.
  bool TakenBeforeACorrection() const {
    return KindAgrees() && TextKind() == BackupKind::kCorrection;
  }
};

std::string FormatNote(const BackupNote& note);
// False when `text` is no note: a line that is not "Key: value" of a known key in its place,
// a value that does not parse, a file named twice, or a key missing. The names are taken as
// they stand: CheckBackup holds them to the player files' names.
bool ParseNote(std::string_view text, BackupNote* note);

// One line of a manifest.
struct ManifestLine {
  std::string sha256;  // 64 lower-case hex digits
  std::string name;
};

std::string FormatManifest(const std::vector<ManifestLine>& lines);
// False when a line is not "HEX  NAME" or a name comes twice; names as they stand, as above.
bool ParseManifest(std::string_view text, std::vector<ManifestLine>* lines);

// A restore's commit note.
struct CommitNote {
  std::string backup;  // the backup folder's name
  std::string kept;    // the backup of what it replaces, "" when there was none
  struct File {
    std::string name;
    std::string sha256;  // "" where the note does not tell
  };
  std::vector<File> restored;  // what the restore puts back
  std::vector<File> replaced;  // what was there before, each with its SHA-256
};

std::string FormatCommit(const CommitNote& commit);
bool ParseCommit(std::string_view text, CommitNote* commit);

}  // namespace qrv
