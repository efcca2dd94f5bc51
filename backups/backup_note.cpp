// The codecs of a backup's note and manifest and of a restore's commit note.
#include "backups/backup_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backups/backup_names.h"
#include "base/ascii.h"
#include "base/text.h"

namespace qrv {
namespace {

constexpr char kNoteTitle[] = "zt2019fix backup of a player database";
constexpr char kDatabaseKey[] = "Database folder";
constexpr char kDatabaseNameKey[] = "Database name";
constexpr char kDatabaseVersionKey[] = "Database version";
constexpr char kDatabasePlaceKey[] = "Database place";
constexpr char kTakenKey[] = "Taken";
constexpr char kSequenceKey[] = "Sequence";
constexpr char kKindKey[] = "Kind";
constexpr char kTakenBeforeKey[] = "Taken before";
constexpr char kPlayersChangedKey[] = "Players changed";
constexpr char kFileKey[] = "File";
constexpr char kBytesSuffix[] = " bytes";
// A database version is a VER byte.
constexpr std::size_t kMostVersionDigits = 3;

constexpr char kCommitTitle[] = "zt2019fix restore in progress";
constexpr char kCommitBackupKey[] = "Backup";
constexpr char kCommitKeptKey[] = "Replaced files kept in";
constexpr char kCommitFileKey[] = "File";
constexpr char kCommitReplacedKey[] = "Replaced";
// The last line of a commit note. ParseCommit insists on it, so a note cut off after some of its
// File lines is refused instead of being read as a shorter restore.
constexpr char kCommitEnd[] = "End";
constexpr char kSha256Separator[] = ", SHA256 ";

// Checks the separators and that the rest are digits, not that the values make a real date. Fields
// are written as they are read, so after a false return *time may be half filled; ParseNote then
// drops its whole local note.
bool ParseLocalTime(std::string_view text, LocalTime* time) {
  // YYYY-MM-DD HH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  const std::pair<std::size_t, int*> fields[] = {{0, &time->year},    {5, &time->month},
                                                 {8, &time->day},     {11, &time->hour},
                                                 {14, &time->minute}, {17, &time->second}};
  for (const auto& [at, field] : fields) {
    // Only the year, at offset 0, has four digits: in "2024-01-02 08:00:05" the month is the two
    // characters at offset 5.
    const std::size_t width = at == 0 ? 4 : 2;
    std::int64_t value = 0;
    if (!ParseDecimal(text.substr(at, width), width, &value)) return false;
    *field = static_cast<int>(value);
  }
  return true;
}

// The Kind values, by kind; kUnrecorded has none.
constexpr std::pair<BackupKind, const char*> kKindTexts[] = {
    {BackupKind::kCorrection, "correction"},
    {BackupKind::kKeptByARestore, "kept by a restore"},
    {BackupKind::kKeptByAFinish, "kept by a finish"},
};

// Matches the text exactly, case included, and leaves *kind alone when nothing matches.
bool ParseKind(std::string_view text, BackupKind* kind) {
  for (const auto& [value, name] : kKindTexts) {
    if (text == name) {
      *kind = value;
      return true;
    }
  }
  return false;
}

const char* KindText(BackupKind kind) {
  for (const auto& [value, name] : kKindTexts) {
    if (value == kind) return name;
  }
  // Reached for kUnrecorded, and tells FormatNote to write no Kind line.
  return nullptr;
}

// 64 hex digits of either case; *lower gets them in lower case, as SHA256SUMS writes them.
bool ParseSha256Hex(std::string_view text, std::string* lower) {
  if (text.size() != kDigestHexDigits) return false;
  std::string digits(text);
  for (char& c : digits) {
    // Lowering comes before the test, so one letter range is enough: 'B' becomes 'b' and passes,
    // 'G' stays as it is and fails.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  *lower = std::move(digits);
  return true;
}

// True when `text` holds a control character, which no value of ours holds (names are player
// files' names, and a stray CR would not come back the same through a formatter).
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is -61 and would pass for a control
    // character without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The lines of a note, whose last line end may be missing, as an editor may save it.
bool SplitNoteLines(std::string_view text, LineEnds ends, std::vector<std::string>* lines) {
  if (text.empty() || text.back() == '\n') return SplitLines(text, ends, lines);
  std::string ended(text);
  // Completes the last line without doubling a CR: with kCrLf, "End" gets CR LF, while "End\r"
  // gets only the LF it lacks. back() is valid because empty text has already returned above.
  ended += ends == LineEnds::kCrLf && ended.back() != '\r' ? "\r\n" : "\n";
  return SplitLines(ended, ends, lines);
}

// Reads "Key: value" lines in the order their formatter writes them.
class KeyedLines {
 public:
  // Owns the lines, and the values that Take hands out point into them; a caller that keeps a
  // value past this object's life must copy it.
  explicit KeyedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  bool done() const { return next_ >= lines_.size(); }

  // The value of the next line when its key is `key`: consumed, true.
  bool Take(std::string_view key, std::string_view* value) {
    // On false the position has not moved, so an optional line is simply tried and the next key
    // tried after it. *value may have been overwritten even then, and counts only after true.
    std::string_view found_key;
    if (done() || !SplitKeyValue(lines_[next_], &found_key, value) || found_key != key ||
        HasControlCharacter(*value)) {
      return false;
    }
    ++next_;
    return true;
  }
  bool TakeNumber(std::string_view key, std::size_t most_digits, std::int64_t* value) {
    std::string_view text;
    // Take moves on before the number is checked, so the position is remembered and put back. A
    // line with the right key and a bad number thus stays unread, and the next key that must be
    // there fails on it.
    const std::size_t at = next_;
    if (!Take(key, &text)) return false;
    if (ParseDecimal(text, most_digits, value)) return true;
    next_ = at;
    return false;
  }
  // The next line as it stands, when it is exactly `line`.
  bool TakeLine(std::string_view line) {
    if (done() || lines_[next_] != line) return false;
    ++next_;
    return true;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

std::string Line(std::string_view key, std::string_view value) {
  // An empty value still leaves the space after the colon, as in "Replaced files kept in: ".
  return std::string(key) + ": " + std::string(value) + "\r\n";
}

// "NAME, SHA256 HEX" (or NAME alone where `optional`).
bool ParseNamedDigest(std::string_view value, bool optional, CommitNote::File* file) {
  // Searches from the end, so a name that itself held the separator would stay whole.
  // "qrvplyr.dat, SHA256 " and 64 digits split into "qrvplyr.dat" and those digits.
  const std::size_t separator = value.rfind(kSha256Separator);
  if (separator == std::string_view::npos) {
    if (!optional) return false;
    *file = {std::string(value), ""};
  } else {
    const std::string_view hex = value.substr(separator + std::strlen(kSha256Separator));
    std::string lower;
    if (!ParseSha256Hex(hex, &lower)) return false;
    *file = {std::string(value.substr(0, separator)), lower};
  }
  // Refuses a name with a path in it, such as "qrvplyr.d/x", so a commit note can name only player
  // files directly in a folder. *file is already written by then and counts only after true.
  return IsPlayerFileName(file->name);
}

std::string NamedDigest(const CommitNote::File& file) {
  return file.sha256.empty() ? file.name : file.name + kSha256Separator + file.sha256;
}

}  // namespace

std::string FormatLocalTime(const LocalTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

// `of` is used only for the two kept kinds. KindOfTakenBefore recognises such a text only when
// `of` is a backup folder name.
std::string TakenBeforeText(BackupKind kind, const std::string& of) {
  switch (kind) {
    case BackupKind::kUnrecorded:
    case BackupKind::kCorrection:
      return kTakenBeforeCorrection;
    case BackupKind::kKeptByARestore:
      return kTakenBeforeRestoring + of;
    case BackupKind::kKeptByAFinish:
      return kTakenBeforeFinishing + of;
  }
  // Reached only by a value outside the enum, which still gets a text.
  return kTakenBeforeCorrection;
}

BackupKind KindOfTakenBefore(std::string_view text) {
  if (text == kTakenBeforeCorrection) return BackupKind::kCorrection;
  const std::pair<BackupKind, const char*> kept[] = {
      {BackupKind::kKeptByARestore, kTakenBeforeRestoring},
      {BackupKind::kKeptByAFinish, kTakenBeforeFinishing},
  };
  for (const auto& [kind, prefix] : kept) {
    // ConsumePrefix shortens the view it is given, so each prefix is tried on a fresh copy of the
    // whole text.
    std::string_view name = text;
    if (ConsumePrefix(&name, prefix) && IsBackupFolderName(name)) return kind;
  }
  return BackupKind::kUnrecorded;
}

// The order of the lines is part of the format, since ParseNote reads them in this order and no
// other. Values that are not known, an empty name or place or a negative number, get no line.
std::string FormatNote(const BackupNote& note) {
  std::string text = std::string(kNoteTitle) + "\r\n";
  text += Line(kDatabaseKey, note.database);
  if (!note.identity.name.empty()) text += Line(kDatabaseNameKey, note.identity.name);
  // Zero is a real version and is written; only a negative one means that there is none.
  // players_changed below follows the same rule.
  if (note.identity.version >= 0) {
    text += Line(kDatabaseVersionKey, std::to_string(note.identity.version));
  }
  if (!note.identity.place.empty()) text += Line(kDatabasePlaceKey, note.identity.place);
  text += Line(kTakenKey, FormatLocalTime(note.taken));
  text += Line(kSequenceKey, std::to_string(note.sequence));
  if (const char* kind = KindText(note.kind)) text += Line(kKindKey, kind);
  text += Line(kTakenBeforeKey, note.taken_before);
  if (note.players_changed >= 0) {
    text += Line(kPlayersChangedKey, std::to_string(note.players_changed));
  }
  for (const BackupNote::File& file : note.files) {
    text += Line(kFileKey, file.name + ", " + std::to_string(file.size) + kBytesSuffix);
  }
  return text;
}

bool ParseNote(std::string_view text, BackupNote* parsed) {
  std::vector<std::string> lines;
  // The size limit comes first, so an oversized text is refused before it is split and copied.
  if (text.size() > kLargestNote || !SplitNoteLines(text, LineEnds::kLfOrCrLf, &lines) ||
      lines.empty() || lines[0] != kNoteTitle) {
    return false;
  }
  lines.erase(lines.begin());
  KeyedLines keyed(std::move(lines));
  // Filled here and moved to *parsed only at the end, so a refused note leaves the caller's object
  // untouched.
  BackupNote note;
  std::string_view value;
  std::int64_t number = 0;

  if (!keyed.Take(kDatabaseKey, &value)) return false;
  note.database = std::string(value);
  if (keyed.Take(kDatabaseNameKey, &value)) {
    // The line may be missing but not empty, as FormatNote leaves it out when there is no name.
    if (value.empty()) return false;
    note.identity.name = std::string(value);
  }
  // If the line is there with a bad number, it stays unread and the required Taken line below
  // fails on it, so the note is refused and not read as one without a version.
  if (keyed.TakeNumber(kDatabaseVersionKey, kMostVersionDigits, &number)) {
    note.identity.version = static_cast<std::int32_t>(number);
  }
  if (keyed.Take(kDatabasePlaceKey, &value)) {
    if (value.empty()) return false;
    note.identity.place = std::string(value);
  }
  if (!keyed.Take(kTakenKey, &value) || !ParseLocalTime(value, &note.taken)) return false;
  if (!keyed.TakeNumber(kSequenceKey, kMostNoteDigits, &note.sequence) || note.sequence < 1) {
    return false;
  }
  // Without a Kind line the note keeps its default kind; a line with an unknown kind refuses the
  // note.
  if (keyed.Take(kKindKey, &value) && !ParseKind(value, &note.kind)) return false;
  if (!keyed.Take(kTakenBeforeKey, &value) || value.empty()) return false;
  note.taken_before = std::string(value);
  if (keyed.TakeNumber(kPlayersChangedKey, kMostNoteDigits, &number)) {
    note.players_changed = number;
  }
  while (keyed.Take(kFileKey, &value)) {
    // "NAME, N bytes"
    const std::size_t comma = value.rfind(", ");
    if (comma == std::string_view::npos) return false;
    // Splitting at the last comma keeps commas in names: "qrvplyr.a, b, 10 bytes" gives the name
    // "qrvplyr.a, b" and the size 10.
    std::string_view size_text = value.substr(comma + 2);
    std::int64_t size = 0;
    if (!ConsumeSuffix(&size_text, kBytesSuffix) ||
        !ParseDecimal(size_text, kMostNoteDigits, &size)) {
      return false;
    }
    const std::string name(value.substr(0, comma));
    for (const BackupNote::File& seen : note.files) {
      // Names that differ only in case mean one file in a usual Windows folder, so a second one is
      // refused.
      if (EqualIgnoringAsciiCase(seen.name, name)) return false;
    }
    note.files.push_back({name, static_cast<std::uint64_t>(size)});
  }
  // A line left over is unknown, repeated, out of order or malformed, and any of these refuses the
  // whole note.
  if (!keyed.done() || note.files.empty()) return false;
  *parsed = std::move(note);
  return true;
}

std::string FormatManifest(const std::vector<ManifestLine>& lines) {
  std::string text;
  // Digest, two spaces, name and a bare LF: the layout that sha256sum writes and checks.
  for (const ManifestLine& line : lines) text += line.sha256 + "  " + line.name + "\n";
  return text;
}

bool ParseManifest(std::string_view text, std::vector<ManifestLine>* parsed) {
  std::vector<std::string> raw;
  if (text.size() > kLargestNote || !SplitNoteLines(text, LineEnds::kLfOrCrLf, &raw)) {
    return false;
  }
  std::vector<ManifestLine> lines;
  for (const std::string& line : raw) {
    // 64 digits, two spaces and at least one character of a name make 67 at the least. The length
    // is tested first because compare throws when its start lies beyond the end of the line.
    if (line.size() <= kDigestHexDigits + 2 || line.compare(kDigestHexDigits, 2, "  ") != 0) {
      return false;
    }
    ManifestLine entry{"", line.substr(kDigestHexDigits + 2)};
    if (!ParseSha256Hex(std::string_view(line).substr(0, kDigestHexDigits), &entry.sha256) ||
        entry.name.empty() || HasControlCharacter(entry.name)) {
      return false;
    }
    for (const ManifestLine& seen : lines) {
      if (EqualIgnoringAsciiCase(seen.name, entry.name)) return false;
    }
    lines.push_back(std::move(entry));
  }
  *parsed = std::move(lines);
  return true;
}

// Every line ends in CR LF, the only line end that ParseCommit takes.
std::string FormatCommit(const CommitNote& commit) {
  std::string text = std::string(kCommitTitle) + "\r\n";
  text += Line(kCommitBackupKey, commit.backup);
  text += Line(kCommitKeptKey, commit.kept);
  for (const CommitNote::File& file : commit.restored) {
    text += Line(kCommitFileKey, NamedDigest(file));
  }
  // Each replaced file needs its digest here: ParseCommit accepts a bare name in a File line but
  // not in a Replaced line.
  for (const CommitNote::File& file : commit.replaced) {
    text += Line(kCommitReplacedKey, NamedDigest(file));
  }
  return text + kCommitEnd + "\r\n";
}

bool ParseCommit(std::string_view text, CommitNote* parsed) {
  std::vector<std::string> lines;
  // Having at least four lines makes front, back and the two removals below valid. The title,
  // Backup, kept and End lines alone reach four, so the missing File line is caught at the end.
  if (text.size() > kLargestNote || !SplitNoteLines(text, LineEnds::kCrLf, &lines) ||
      lines.size() < 4 || lines.front() != kCommitTitle || lines.back() != kCommitEnd) {
    return false;
  }
  lines.erase(lines.begin());
  lines.pop_back();
  // "Replaced files kept in: " with nothing after it is a line of its own.
  for (std::string& line : lines) {
    // An editor that trims line ends would drop the space after the colon; putting it back lets
    // the line be read as a key with an empty value.
    if (line == std::string(kCommitKeptKey) + ":") line += ' ';
  }
  KeyedLines keyed(std::move(lines));
  CommitNote commit;
  std::string_view value;
  if (!keyed.Take(kCommitBackupKey, &value) || !IsBackupFolderName(value)) return false;
  commit.backup = std::string(value);
  // This name may be empty, unlike the backup's above; if present, it must be a proper backup
  // folder name.
  if (!keyed.Take(kCommitKeptKey, &value) || (!value.empty() && !IsBackupFolderName(value))) {
    return false;
  }
  commit.kept = std::string(value);
  CommitNote::File file;
  // File lines come before Replaced lines. One that follows a Replaced line stays unread and fails
  // the done() test.
  while (keyed.Take(kCommitFileKey, &value)) {
    if (!ParseNamedDigest(value, /*optional=*/true, &file)) return false;
    commit.restored.push_back(file);
  }
  while (keyed.Take(kCommitReplacedKey, &value)) {
    if (!ParseNamedDigest(value, /*optional=*/false, &file)) return false;
    commit.replaced.push_back(file);
  }
  // A commit note that restores no file is refused, even when every line in it is well formed.
  if (!keyed.done() || commit.restored.empty()) return false;
  *parsed = std::move(commit);
  return true;
}

}  // namespace qrv
