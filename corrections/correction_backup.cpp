// The backup of a database's player file before the applying pass, and its folder names.
#include "corrections/correction_backup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "corrections/correction_report.h"
#include "corrections/correction_table.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

// The names tried for one backup before the command gives up: far more backups than a
// player takes in one second.
constexpr int kMostNameAttempts = 1000;
constexpr std::size_t kStampDateDigits = 8;  // YYYYMMDD
constexpr std::size_t kStampTimeDigits = 6;  // HHMMSS
constexpr std::size_t kStampLength = kStampDateDigits + 1 + kStampTimeDigits;
constexpr char kSeparator = '\\';

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// A backup folder name taken apart: its time stamp and its attempt (1 without a suffix).
struct BackupName {
  std::string_view stamp;
  long attempt;
};

bool ParseBackupName(std::string_view name, BackupName* parsed) {
  const std::string_view prefix = kBackupFolderPrefix;
  if (name.size() < prefix.size() + kStampLength ||
      !SameLetters(name.substr(0, prefix.size()), prefix)) {
    return false;
  }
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

// What one backup has made so far, removed again unless the backup completes.
class PartialBackup {
 public:
  explicit PartialBackup(FolderBackup& files) : files_(files) {}
  ~PartialBackup() {
    if (kept_) return;
    for (auto file = made_files_.rbegin(); file != made_files_.rend(); ++file) {
      files_.RemoveFile(*file);
    }
    if (!folder_.empty()) files_.RemoveFolder(folder_);
  }
  PartialBackup(const PartialBackup&) = delete;
  PartialBackup& operator=(const PartialBackup&) = delete;

  // The outcome of a call that makes `path`; remembers it for removal when the call may have
  // made it (kOk, or kFailed part way).
  bool Made(BackupResult result, const std::string& path) {
    if (result == BackupResult::kOk || result == BackupResult::kFailed) {
      made_files_.push_back(path);
    }
    return result == BackupResult::kOk;
  }
  void MadeFolder(const std::string& folder) { folder_ = folder; }
  void Keep() { kept_ = true; }

 private:
  FolderBackup& files_;
  std::vector<std::string> made_files_;
  std::string folder_;
  bool kept_ = false;
};

}  // namespace

bool IsPlayerFileName(std::string_view name) {
  const std::string prefix = std::string(kPlayerFileName) + '.';
  return name.size() > prefix.size() && SameLetters(name.substr(0, prefix.size()), prefix);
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

void PendingChanges::Start(const std::string& folder) {
  folder_ = folder;
  lines_.clear();
  matched_ = 0;
  any_change_ = false;
}

bool PendingChanges::Note(const PlayerRecord& record) {
  const CorrectionRule* rule = MatchCorrection(record);
  if (rule == nullptr) return false;
  PlayerRecord corrected = record;
  FindCorrection(corrected);
  if (std::memcmp(&corrected, &record, sizeof record) != 0) any_change_ = true;
  lines_ += ReadableMatch(record, *rule);
  ++matched_;
  return true;
}

std::string PendingChanges::Report() const {
  return lines_ + ReadableMatchCount(matched_);
}

bool BackUpPlayerFiles(const PendingChanges& changes, std::string* backup_folder) {
  FolderBackup& files = Installed<FolderBackup>::Current();
  const std::string& database = changes.folder();

  std::vector<std::string> names;
  if (files.ListFiles(database, &names) != BackupResult::kOk) return false;
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) { return !IsPlayerFileName(name); }),
              names.end());
  // A backup without the player file would be no way back, whatever it claimed.
  if (names.empty()) return false;
  std::sort(names.begin(), names.end());

  PartialBackup backup(files);
  const LocalTime now = files.Now();
  std::string folder;
  BackupResult made = BackupResult::kExists;
  // A folder of that name is never reused, whatever it holds: the next name is tried.
  for (int attempt = 1; made == BackupResult::kExists && attempt <= kMostNameAttempts; ++attempt) {
    folder = database + kSeparator + BackupFolderName(now, attempt);
    made = files.MakeFolder(folder);
  }
  if (made == BackupResult::kOk || made == BackupResult::kFailed) backup.MadeFolder(folder);
  if (made != BackupResult::kOk) return false;

  for (const std::string& name : names) {
    const std::string copy = folder + kSeparator + name;
    if (!backup.Made(files.CopyFile(database + kSeparator + name, copy), copy)) return false;
  }
  const std::string report = folder + kSeparator + kChangesFileName;
  if (!backup.Made(files.WriteNewFile(report, WithCrLf(changes.Report())), report)) return false;

  backup.Keep();
  if (backup_folder != nullptr) *backup_folder = folder;
  return true;
}

}  // namespace qrv
