// The backups of a database's player files: names, note and manifest, publishing, checking and
// finding them again.
#include "corrections/correction_backup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/ascii.h"
#include "corrections/correction_report.h"
#include "corrections/correction_table.h"
#include "platform/durable_files.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

// The names tried for one backup before the command gives up: far more backups than a
// player takes in one second.
constexpr int kMostNameAttempts = 1000;
constexpr std::size_t kStampDateDigits = 8;  // YYYYMMDD
constexpr std::size_t kStampTimeDigits = 6;  // HHMMSS
constexpr std::size_t kStampLength = kStampDateDigits + 1 + kStampTimeDigits;
constexpr std::size_t kDigestHexDigits = 64;
// Notes and manifests are a few lines; anything longer is not one of ours.
constexpr std::size_t kLargestSmallFile = 1 << 16;

constexpr char kNoteTitle[] = "zt2019fix backup of a player database";
constexpr char kDatabaseKey[] = "Database folder";
constexpr char kTakenKey[] = "Taken";
constexpr char kSequenceKey[] = "Sequence";
constexpr char kTakenBeforeKey[] = "Taken before";
constexpr char kPlayersChangedKey[] = "Players changed";
constexpr char kFileKey[] = "File";
constexpr char kBytesSuffix[] = " bytes";

bool HasPrefix(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() &&
         EqualIgnoringAsciiCase(name.substr(0, prefix.size()), prefix);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// A count of at most 9 digits, which a long holds on every platform; or, with `wide`, a
// length of at most 18 digits. False for anything else.
bool ParseCount(std::string_view text, long long* value, bool wide = false) {
  if (!AllDigits(text) || text.size() > (wide ? 18u : 9u)) return false;
  *value = std::stoll(std::string(text));
  return true;
}

// A backup folder name taken apart: its time stamp and its attempt (1 without a suffix).
struct BackupName {
  std::string_view stamp;
  long attempt;
};

bool ParseBackupName(std::string_view name, BackupName* parsed) {
  const std::string_view prefix = kBackupFolderPrefix;
  if (name.size() < prefix.size() + kStampLength || !HasPrefix(name, prefix)) return false;
  const std::string_view stamp = name.substr(prefix.size(), kStampLength);
  if (!AllDigits(stamp.substr(0, kStampDateDigits)) || stamp[kStampDateDigits] != '-' ||
      !AllDigits(stamp.substr(kStampDateDigits + 1))) {
    return false;
  }
  std::string_view rest = name.substr(prefix.size() + kStampLength);
  long attempt = 1;
  if (!rest.empty()) {
    // "-n" with n >= 2 and no leading zero, as BackupFolderName writes it.
    rest.remove_prefix(1);
    if (name[prefix.size() + kStampLength] != '-' || !AllDigits(rest) || rest[0] == '0' ||
        rest.size() > 9) {
      return false;
    }
    attempt = std::stol(std::string(rest));
    if (attempt < 2) return false;
  }
  *parsed = {stamp, attempt};
  return true;
}

std::string WithCrLf(const std::string& lines) {
  std::string text;
  text.reserve(lines.size() + lines.size() / 16);
  for (const char c : lines) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// The lines of `text`, without their LF or CR LF ends; false when the last line has no end.
bool SplitLines(const std::string& text, std::vector<std::string>* lines) {
  lines->clear();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

bool ParseLocalTime(const std::string& text, LocalTime* time) {
  // YYYY-MM-DD HH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  const std::pair<std::size_t, int*> fields[] = {{0, &time->year},    {5, &time->month},
                                                 {8, &time->day},     {11, &time->hour},
                                                 {14, &time->minute}, {17, &time->second}};
  for (const auto& [at, field] : fields) {
    const std::size_t width = at == 0 ? 4 : 2;
    if (!AllDigits(std::string_view(text).substr(at, width))) return false;
    *field = std::stoi(text.substr(at, width));
  }
  return true;
}

// One manifest line taken apart.
struct ManifestLine {
  std::string hex;
  std::string name;
};

// The manifest's lines; false when a line is not "HEX  NAME" or a name comes twice.
bool ParseManifest(const std::string& text, std::vector<ManifestLine>* lines) {
  std::vector<std::string> raw;
  if (!SplitLines(text, &raw)) return false;
  lines->clear();
  for (const std::string& line : raw) {
    if (line.size() <= kDigestHexDigits + 2 || line.compare(kDigestHexDigits, 2, "  ") != 0) {
      return false;
    }
    const std::string hex = line.substr(0, kDigestHexDigits);
    if (!std::all_of(hex.begin(), hex.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
        })) {
      return false;
    }
    const std::string name = line.substr(kDigestHexDigits + 2);
    for (const ManifestLine& seen : *lines) {
      if (EqualIgnoringAsciiCase(seen.name, name)) return false;
    }
    lines->push_back({hex, name});
  }
  return true;
}

// Removes the folder `folder` and the plain files in it.
void RemoveFolderAndFiles(FileLayer& files, const std::string& folder) {
  std::vector<FolderEntry> entries;
  if (files.ListFolder(folder.c_str(), &entries) == FileResult::kOk) {
    for (const FolderEntry& entry : entries) {
      if (!entry.is_folder) files.Remove(JoinPath(folder, entry.name).c_str());
    }
  }
  files.RemoveFolder(folder.c_str());
}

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

// The header of changes.txt: what the file is, and how to undo; it ends in its one blank line.
std::string ChangesHeader(const std::string& database, const LocalTime& taken,
                          const std::string& backup_name) {
  return "zt2019fix: the player records that the correction of this database was about to\n"
         "change, as they were before it.\n"
         "Database folder: " +
         database + "\n" + "Backup taken: " + FormatLocalTime(taken) + "\n" +
         "To undo the correction, close the game, then do one of these:\n"
         "- double-click qrvdb.exe in the game folder and choose this backup;\n"
         "- in a command prompt in the game folder, run\n"
         "    qrvdb restore \"" +
         database + "\" " + backup_name +
         "\n"
         "- or copy the qrvplyr.* files of this folder back into the database folder.\n"
         "\n";
}

}  // namespace

bool IsPlayerFileName(std::string_view name) {
  const std::string prefix = std::string(kPlayerFileName) + '.';
  return name.size() > prefix.size() && HasPrefix(name, prefix);
}

std::string BackupFolderName(const LocalTime& time, int attempt) {
  char name[sizeof(kBackupFolderPrefix) + 64];
  std::snprintf(name, sizeof name, "%s%04d%02d%02d-%02d%02d%02d", kBackupFolderPrefix, time.year,
                time.month, time.day, time.hour, time.minute, time.second);
  if (attempt > 1) {
    const std::size_t length = std::strlen(name);
    std::snprintf(name + length, sizeof name - length, "-%d", attempt);
  }
  return name;
}

bool IsBackupFolderName(std::string_view name) {
  BackupName parsed;
  return ParseBackupName(name, &parsed);
}

bool BackupFolderTakenBefore(std::string_view a, std::string_view b) {
  BackupName first{};
  BackupName second{};
  ParseBackupName(a, &first);
  ParseBackupName(b, &second);
  if (first.stamp != second.stamp) return first.stamp < second.stamp;
  return first.attempt < second.attempt;
}

std::string FormatLocalTime(const LocalTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

std::string FormatNote(const BackupNote& note) {
  std::string text = std::string(kNoteTitle) + "\n";
  text += std::string(kDatabaseKey) + ": " + note.database + "\n";
  text += std::string(kTakenKey) + ": " + FormatLocalTime(note.taken) + "\n";
  text += std::string(kSequenceKey) + ": " + std::to_string(note.sequence) + "\n";
  text += std::string(kTakenBeforeKey) + ": " + note.taken_before + "\n";
  if (note.players_changed >= 0) {
    text += std::string(kPlayersChangedKey) + ": " + std::to_string(note.players_changed) + "\n";
  }
  for (const BackupNote::File& file : note.files) {
    text += std::string(kFileKey) + ": " + file.name + ", " + std::to_string(file.size) +
            kBytesSuffix + "\n";
  }
  return WithCrLf(text);
}

bool ParseNote(const std::string& text, BackupNote* note) {
  std::vector<std::string> lines;
  if (!SplitLines(text, &lines) || lines.empty() || lines[0] != kNoteTitle) return false;
  *note = BackupNote{};
  bool have_database = false, have_taken = false, have_sequence = false, have_before = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) return false;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 2);
    long long number = 0;
    if (key == kDatabaseKey) {
      note->database = value;
      have_database = true;
    } else if (key == kTakenKey) {
      if (!ParseLocalTime(value, &note->taken)) return false;
      have_taken = true;
    } else if (key == kSequenceKey) {
      if (!ParseCount(value, &number)) return false;
      note->sequence = static_cast<long>(number);
      have_sequence = true;
    } else if (key == kTakenBeforeKey) {
      note->taken_before = value;
      have_before = !value.empty();
    } else if (key == kPlayersChangedKey) {
      if (!ParseCount(value, &number)) return false;
      note->players_changed = static_cast<long>(number);
    } else if (key == kFileKey) {
      // "NAME, N bytes"
      const std::size_t comma = value.rfind(", ");
      const std::string_view size_text = comma == std::string::npos
                                             ? std::string_view()
                                             : std::string_view(value).substr(comma + 2);
      if (size_text.size() <= std::strlen(kBytesSuffix) ||
          size_text.substr(size_text.size() - std::strlen(kBytesSuffix)) != kBytesSuffix ||
          !ParseCount(size_text.substr(0, size_text.size() - std::strlen(kBytesSuffix)), &number,
                      /*wide=*/true)) {
        return false;
      }
      note->files.push_back({value.substr(0, comma), static_cast<std::uint64_t>(number)});
    } else {
      return false;
    }
  }
  return have_database && have_taken && have_sequence && have_before && !note->files.empty();
}

BackupCheck ReadBackupNote(FileLayer& files, const std::string& backup) {
  BackupCheck check;
  std::string text;
  const FileResult read =
      ReadSmallFile(files, JoinPath(backup, kNoteFileName), kLargestSmallFile, &text);
  check.note_read = read;
  if (read != FileResult::kOk) {
    if (read == FileResult::kNotFound) {
      check.problem = "no note (backup.txt): not a whole backup";
    } else {
      check.problem_file = kNoteFileName;
      check.problem = "cannot be read";
    }
    return check;
  }
  if (!ParseNote(text, &check.note)) {
    check.problem_file = kNoteFileName;
    check.problem = "damaged";
    return check;
  }
  check.readable = true;
  return check;
}

BackupCheck CheckBackup(FileLayer& files, const std::string& backup, CheckDepth depth) {
  BackupCheck check = ReadBackupNote(files, backup);
  if (!check.readable) return check;

  std::string text;
  const FileResult read =
      ReadSmallFile(files, JoinPath(backup, kManifestFileName), kLargestSmallFile, &text);
  std::vector<ManifestLine> manifest;
  if (read == FileResult::kNotFound) {
    check.problem = "no manifest (SHA256SUMS)";
    return check;
  }
  if (read != FileResult::kOk || !ParseManifest(text, &manifest)) {
    check.problem_file = kManifestFileName;
    check.problem = "damaged";
    return check;
  }

  // The manifest and the note name the same files.
  std::map<std::string, std::uint64_t> sizes;
  for (const BackupNote::File& file : check.note.files) sizes[file.name] = file.size;
  bool agree = sizes.size() == manifest.size() && sizes.size() == check.note.files.size();
  for (const ManifestLine& line : manifest) agree = agree && sizes.count(line.name) != 0;
  if (!agree) {
    check.problem_file = kManifestFileName;
    check.problem = "does not list the files that backup.txt lists";
    return check;
  }
  for (const char* const extension : {".dat", ".idx"}) {
    const std::string wanted = std::string(kPlayerFileName) + extension;
    if (std::none_of(manifest.begin(), manifest.end(), [&](const ManifestLine& line) {
          return EqualIgnoringAsciiCase(line.name, wanted);
        })) {
      check.problem_file = kManifestFileName;
      check.problem = "lists no " + wanted;
      return check;
    }
  }

  // Every listed file as listed.
  for (const ManifestLine& line : manifest) {
    FileDigest digest;
    const std::string path = JoinPath(backup, line.name);
    const FileResult hashed = depth == CheckDepth::kWhole ? DigestFile(files, path, &digest)
                                                          : files.Probe(path.c_str(), &digest.size);
    const std::uint64_t size = sizes[line.name];
    if (hashed == FileResult::kNotFound) {
      check.problem = "missing";
    } else if (hashed != FileResult::kOk) {
      check.problem = "cannot be read";
    } else if (digest.size < size) {
      check.problem = "shorter than when it was backed up";
    } else if (digest.size > size) {
      check.problem = "longer than when it was backed up";
    } else if (depth == CheckDepth::kWhole && Sha256Hex(digest.sha256) != line.hex) {
      check.problem = BackupCheck::kDifferentContents;
    }
    if (!check.problem.empty()) {
      check.problem_file = line.name;
      return check;
    }
  }

  // No player file that the manifest does not list.
  std::vector<std::string> present;
  if (!ListPlayerFiles(files, backup, &present)) {
    check.problem = "cannot be read";
    return check;
  }
  for (const std::string& name : present) {
    if (std::none_of(manifest.begin(), manifest.end(),
                     [&](const ManifestLine& line) { return line.name == name; })) {
      check.problem_file = name;
      check.problem = "not listed in SHA256SUMS";
      return check;
    }
  }
  for (const ManifestLine& line : manifest) check.sha256[line.name] = line.hex;
  check.sound = true;
  return check;
}

FileResult ListBackups(FileLayer& files, const std::string& database, bool check_contents,
                       std::vector<FoundBackup>* backups) {
  backups->clear();
  std::vector<FolderEntry> entries;
  const FileResult listed = files.ListFolder(database.c_str(), &entries);
  if (listed != FileResult::kOk) return listed;
  for (const FolderEntry& entry : entries) {
    if (!entry.is_folder || !IsBackupFolderName(entry.name)) continue;
    const std::string folder = JoinPath(database, entry.name);
    backups->push_back(
        {entry.name, check_contents ? CheckBackup(files, folder) : ReadBackupNote(files, folder)});
  }
  std::sort(backups->begin(), backups->end(), [](const FoundBackup& a, const FoundBackup& b) {
    if (a.check.readable != b.check.readable) return a.check.readable;
    if (a.check.readable && a.check.note.sequence != b.check.note.sequence) {
      return a.check.note.sequence > b.check.note.sequence;
    }
    return BackupFolderTakenBefore(b.name, a.name);
  });
  return FileResult::kOk;
}

bool ListPlayerFiles(FileLayer& files, const std::string& database,
                     std::vector<std::string>* names) {
  names->clear();
  std::vector<FolderEntry> entries;
  if (files.ListFolder(database.c_str(), &entries) != FileResult::kOk) return false;
  for (const FolderEntry& entry : entries) {
    if (!entry.is_folder && IsPlayerFileName(entry.name)) names->push_back(entry.name);
  }
  std::sort(names->begin(), names->end());
  return true;
}

void ClearPartialBackups(FileLayer& files, const std::string& database,
                         const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    if (entry.is_folder && HasPrefix(entry.name, kPartialFolderPrefix)) {
      RemoveFolderAndFiles(files, JoinPath(database, entry.name));
    }
  }
}

BackupOutcome TakeBackup(FileLayer& files, Process& process, const std::string& database,
                         const std::string& taken_before, long players_changed,
                         const std::string& changes_report) {
  BackupOutcome outcome;
  outcome.path = database;
  std::vector<FolderEntry> entries;
  outcome.result = files.ListFolder(database.c_str(), &entries);
  if (outcome.result != FileResult::kOk) return outcome;
  for (const FolderEntry& entry : entries) {
    if (EqualIgnoringAsciiCase(entry.name, kRestoreCommitName)) {
      // A restore cut short is finished first: until then the player files are not one set.
      outcome.result = FileResult::kLocked;
      outcome.path = JoinPath(database, entry.name);
      return outcome;
    }
  }
  ClearPartialBackups(files, database, entries);

  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) {
    if (!entry.is_folder && IsPlayerFileName(entry.name)) names.push_back(entry.name);
  }
  // A backup without the player file would be no way back, whatever it claimed.
  if (names.empty()) {
    outcome.result = FileResult::kNotFound;
    return outcome;
  }
  std::sort(names.begin(), names.end());

  // One above the highest sequence of the folder's backups, whatever their names say. A note
  // that cannot be read for a failure of the disk fails the backup, which could otherwise come
  // out older than one before it; a note missing or damaged gives no sequence.
  BackupNote& note = outcome.note;
  note.sequence = 1;
  for (const FolderEntry& entry : entries) {
    if (!entry.is_folder || !IsBackupFolderName(entry.name)) continue;
    const BackupCheck earlier = ReadBackupNote(files, JoinPath(database, entry.name));
    if (earlier.readable) {
      note.sequence = std::max(note.sequence, earlier.note.sequence + 1);
    } else if (earlier.note_read != FileResult::kOk && earlier.note_read != FileResult::kNotFound) {
      outcome.result = earlier.note_read;
      outcome.path = JoinPath(JoinPath(database, entry.name), kNoteFileName);
      return outcome;
    }
  }
  note.database = database;
  note.taken = process.Now();
  note.taken_before = taken_before;
  note.players_changed = players_changed;

  // A name that no folder has, as a backup or as a partial one: an existing folder is never
  // reused, and the rename that publishes the backup never meets one.
  std::string name;
  for (int attempt = 1; attempt <= kMostNameAttempts && name.empty(); ++attempt) {
    const std::string candidate = BackupFolderName(note.taken, attempt);
    const std::string partial =
        kPartialFolderPrefix + candidate.substr(std::strlen(kBackupFolderPrefix));
    const bool taken = std::any_of(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
      return EqualIgnoringAsciiCase(entry.name, candidate) ||
             EqualIgnoringAsciiCase(entry.name, partial);
    });
    if (!taken) name = candidate;
  }
  if (name.empty()) {
    outcome.result = FileResult::kExists;
    return outcome;
  }
  const std::string published = JoinPath(database, name);
  const std::string partial =
      JoinPath(database, kPartialFolderPrefix + name.substr(std::strlen(kBackupFolderPrefix)));

  PartialBackup backup(files);
  outcome.path = partial;
  outcome.result = MakeFolderDurably(files, partial);
  if (outcome.result == FileResult::kOk || outcome.result == FileResult::kFailed) {
    backup.MadeFolder(partial);
  }
  if (outcome.result != FileResult::kOk) return outcome;

  std::string manifest;
  for (const std::string& file : names) {
    FileDigest digest;
    outcome.path = JoinPath(database, file);
    outcome.result =
        CopyFileDurably(files, JoinPath(database, file), JoinPath(partial, file), &digest);
    if (outcome.result != FileResult::kOk) return outcome;
    note.files.push_back({file, digest.size});
    manifest += Sha256Hex(digest.sha256) + "  " + file + "\n";
  }
  const std::pair<const char*, std::string> texts[] = {
      {kChangesFileName,
       changes_report.empty()
           ? std::string()
           : WithCrLf(ChangesHeader(database, note.taken, name) + changes_report)},
      {kNoteFileName, FormatNote(note)},
      {kManifestFileName, manifest},  // last: its presence says every copy is whole
  };
  for (const auto& [file, text] : texts) {
    if (file == kChangesFileName && changes_report.empty()) continue;
    outcome.path = JoinPath(partial, file);
    outcome.result = WriteNewFileDurably(files, outcome.path, text);
    if (outcome.result != FileResult::kOk) return outcome;
  }

  outcome.path = published;
  outcome.result = ReplaceFileDurably(files, partial, published);
  if (outcome.result != FileResult::kOk) {
    // A rename that took place but could not be made durable is taken back as well, as the
    // backup failed; where it did not take place there is nothing under the name.
    RemoveFolderAndFiles(files, published);
    return outcome;
  }
  backup.Published();
  return outcome;
}

void PendingChanges::Start(const std::string& folder) {
  folder_ = folder;
  lines_.clear();
  matched_ = 0;
  changed_ = 0;
}

bool PendingChanges::Note(const PlayerRecord& record) {
  const CorrectionRule* rule = MatchCorrection(record);
  if (rule == nullptr) return false;
  PlayerRecord corrected = record;
  FindCorrection(corrected);
  if (std::memcmp(&corrected, &record, sizeof record) != 0) ++changed_;
  lines_ += ReadableMatch(record, *rule);
  ++matched_;
  return true;
}

std::string PendingChanges::Report() const {
  return lines_ + ReadableMatchCount(matched_);
}

bool BackUpPlayerFiles(const PendingChanges& changes, std::string* backup_folder) {
  const BackupOutcome outcome =
      TakeBackup(Installed<FileLayer>::Current(), Installed<Process>::Current(), changes.folder(),
                 kTakenBeforeCorrection, changes.changed(), changes.Report());
  if (outcome.result != FileResult::kOk) return false;
  if (backup_folder != nullptr) *backup_folder = outcome.path;
  return true;
}

}  // namespace qrv
