// The texts a backup and a restore keep beside the player files, and their codecs: a backup's
// note (backup.txt) and manifest (SHA256SUMS), and a restore's commit note. Anyone can edit
// them, so every parser takes any bytes and accepts only what its formatter writes.
//
// backup.txt, CR LF lines "Key: value" after a title line, in this order:
//   zt2019fix backup of a player database
//   Database folder: TEXT      the database folder, as the command was given it
//   Database name: NAME        the folder's own name (the last part of its full path)
//   Database version: N        the database's format version (its VER byte)
//   Taken: YYYY-MM-DD HH:MM:SS the local time it was taken
//   Sequence: N                one above the highest of the folder's backups before it, so
//                              that a clock set back cannot make an older backup look newer
//   Taken before: TEXT         "correcting the database", or "restoring zt2019fix-backup-..."
//   Players changed: N         records the correction changed (absent where none is counted)
//   File: NAME, N bytes        every player file of the backup, in name order
// Database name and Database version are absent from the notes of backups taken before they
// were recorded; such a backup's database is then told by the last part of its folder text.
//
// SHA256SUMS: one line per player file, its SHA-256 in 64 lower-case hex digits, two spaces
// and its name, in name order; the form that `sha256sum -c` checks and that
// `certutil -hashfile FILE SHA256` prints. LF line ends (CR LF is read too).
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

// What the correction command's backup is taken before.
inline constexpr char kTakenBeforeCorrection[] = "correcting the database";
// What a restore's backup of the files it replaces is taken before: this and the backup's name.
inline constexpr char kTakenBeforeRestoring[] = "restoring ";

// "YYYY-MM-DD HH:MM:SS".
std::string FormatLocalTime(const LocalTime& time);

// The database a backup was taken of, as far as its note tells.
struct DatabaseIdentity {
  std::string name;           // the folder's own name; "" where the note does not tell
  std::int32_t version = -1;  // its format version; -1 where the note does not tell
};

// A backup's note.
struct BackupNote {
  std::string database;               // the database folder, as the command was given it
  DatabaseIdentity identity{"", -1};  // the database it was taken of
  LocalTime taken{};                  // when the backup was taken
  std::int64_t sequence = 0;          // 1 to kLastSequence
  std::string taken_before;           // kTakenBeforeCorrection, or kTakenBeforeRestoring + name
  std::int64_t players_changed = -1;  // records the correction changed; -1 where not counted
  struct File {
    std::string name;
    std::uint64_t size;
  };
  std::vector<File> files;  // every player file of the backup, in name order

  // True for the backup of what a restore replaced.
  bool KeptByARestore() const;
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
