// The names the utility owns in a database folder.
#include "backups/backup_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

constexpr std::size_t kStampDateDigits = 8;  // YYYYMMDD
constexpr std::size_t kStampTimeDigits = 6;  // HHMMSS
// Date, hyphen and time make 8 + 1 + 6 = 15 characters, which "20240102-080005" fills exactly.
constexpr std::size_t kStampLength = kStampDateDigits + 1 + kStampTimeDigits;
// An attempt's digits: far more than the names one backup ever tries.
constexpr std::size_t kMostAttemptDigits = 9;

// A backup folder name taken apart: its time stamp and its attempt (1 without a suffix).
struct BackupName {
  // Points into the name that was parsed, so it is valid only while that name's characters live.
  std::string_view stamp;
  std::int64_t attempt = 1;
};

// Checks the shape, not the calendar: the prefix in any ASCII case, a 15-character stamp and an
// optional attempt. "zt2019fix-backup-20240102-080005-2" gives the stamp "20240102-080005" and
// attempt 2. *parsed is written only on success, so after a refusal it still holds what the caller
// put there.
bool ParseBackupName(std::string_view name, BackupName* parsed) {
  if (!StartsWithIgnoringAsciiCase(name, kBackupFolderPrefix)) return false;
  name.remove_prefix(std::strlen(kBackupFolderPrefix));
  if (name.size() < kStampLength) return false;
  const std::string_view stamp = name.substr(0, kStampLength);
  if (!AllDigits(stamp.substr(0, kStampDateDigits)) || stamp[kStampDateDigits] != '-' ||
      !AllDigits(stamp.substr(kStampDateDigits + 1))) {
    return false;
  }
  std::string_view rest = name.substr(kStampLength);
  // A name that ends at the stamp is attempt 1. "-1" and "-02" are refused below, so each pair of
  // stamp and attempt has a single spelling after the prefix.
  std::int64_t attempt = 1;
  if (!rest.empty()) {
    // "-n" with n >= 2 and no leading zero, as BackupFolderName writes it.
    if (!ConsumePrefix(&rest, "-") || rest.empty() || rest[0] == '0' ||
        !ParseDecimal(rest, kMostAttemptDigits, &attempt) || attempt < 2) {
      return false;
    }
  }
  *parsed = {stamp, attempt};
  return true;
}

}  // namespace

bool IsPlayerFileName(std::string_view name) {
  const std::string prefix = std::string(kPlayerFileName) + '.';
  return name.size() > prefix.size() && StartsWithIgnoringAsciiCase(name, prefix) &&
         IsNameWindowsMakes(name);
}

OwnedName KindOfName(std::string_view name, bool is_folder) {
  // A name that Windows cannot make reaches another file on Windows: never touched.
  if (!IsNameWindowsMakes(name)) return OwnedName::kNone;
  if (is_folder) {
    // A backup name must parse in full, while a partial folder is known by its prefix alone:
    // "zt2019fix-backup-old" is kNone, but "zt2019fix-partial-old" is a leftover that
    // ClearLeftovers removes.
    if (IsBackupFolderName(name)) return OwnedName::kBackupFolder;
    if (StartsWithIgnoringAsciiCase(name, kPartialFolderPrefix)) return OwnedName::kPartialFolder;
    return OwnedName::kNone;
  }
  if (IsPlayerFileName(name)) return OwnedName::kPlayerFile;
  if (EqualIgnoringAsciiCase(name, kRestoreCommitName)) return OwnedName::kRestoreCommit;
  if (EqualIgnoringAsciiCase(name, kRestoreCommitDraftName)) return OwnedName::kRestoreDraft;
  if (StartsWithIgnoringAsciiCase(name, kRestoreCopyPrefix)) return OwnedName::kRestoreCopy;
  return OwnedName::kNone;
}

std::string BackupFolderName(const LocalTime& time, int attempt) {
  char name[sizeof(kBackupFolderPrefix) + 64];
  // The zero padding keeps the stamp at 15 characters, which ParseBackupName needs and which lets
  // stamps be compared as text.
  std::snprintf(name, sizeof name, "%s%04d%02d%02d-%02d%02d%02d", kBackupFolderPrefix, time.year,
                time.month, time.day, time.hour, time.minute, time.second);
  if (attempt > 1) {
    const std::size_t length = std::strlen(name);
    std::snprintf(name + length, sizeof name - length, "-%d", attempt);
  }
  return name;
}

std::string PartialFolderName(std::string_view backup_name) {
  // Cuts by length without looking at the prefix; a name shorter than the prefix makes substr
  // throw std::out_of_range.
  return kPartialFolderPrefix + std::string(backup_name.substr(std::strlen(kBackupFolderPrefix)));
}

std::string BackupNotePath(const std::string& backup) {
  return JoinPath(backup, kNoteFileName);
}

std::string RestoreCommitPath(const std::string& database) {
  return JoinPath(database, kRestoreCommitName);
}

std::string RestoreDraftPath(const std::string& database) {
  return JoinPath(database, kRestoreCommitDraftName);
}

std::string RestoreCopyPath(const std::string& database, std::string_view player_file) {
  return JoinPath(database, kRestoreCopyPrefix + std::string(player_file));
}

std::string PartialFolderPath(const std::string& database, std::string_view backup_name) {
  return JoinPath(database, PartialFolderName(backup_name));
}

bool IsBackupFolderName(std::string_view name) {
  BackupName parsed;
  return ParseBackupName(name, &parsed);
}

bool BackupFolderTakenBefore(std::string_view a, std::string_view b) {
  BackupName first;
  BackupName second;
  // The results are not looked at: a name that does not parse keeps an empty stamp and attempt 1,
  // and so sorts before any that does.
  ParseBackupName(a, &first);
  ParseBackupName(b, &second);
  // Stamps are digits of fixed width, so text order is time order. Attempts are compared as
  // numbers, because as text "10" would come before "9".
  if (first.stamp != second.stamp) return first.stamp < second.stamp;
  return first.attempt < second.attempt;
}

const FolderEntry* FindEntryOfKind(const std::vector<FolderEntry>& entries, OwnedName kind) {
  for (const FolderEntry& entry : entries) {
    // The pointer leads into `entries` and is good only until that vector changes or goes away.
    if (KindOfName(entry.name, entry.is_folder) == kind) return &entry;
  }
  return nullptr;
}

std::vector<std::string> PlayerFileNames(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) {
    if (KindOfName(entry.name, entry.is_folder) == OwnedName::kPlayerFile) {
      names.push_back(entry.name);
    }
  }
  // Sorts by byte value, so the result does not depend on the order of the listing, and
  // "QRVPLYR.IDX" comes before "qrvplyr.dat".
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveFolderAndFiles(FileLayer& files, const std::string& folder) {
  std::vector<FolderEntry> entries;
  // A failed listing does not end the work: removing the folder itself is still tried below.
  if (files.ListFolder(folder.c_str(), &entries) == FileResult::kOk) {
    for (const FolderEntry& entry : entries) {
      // As far as the disk lets: what stays keeps a name that the next cleaning finds.
      if (!entry.is_folder) BestEffort(files.Remove(JoinPath(folder, entry.name).c_str()));
    }
  }
  // Comes after the files, since Windows does not remove a folder that still holds something.
  BestEffort(files.RemoveFolder(folder.c_str()));
}

void ClearLeftovers(FileLayer& files, const std::string& database,
                    const std::vector<FolderEntry>& entries, Leftovers which) {
  for (const FolderEntry& entry : entries) {
    const std::string path = JoinPath(database, entry.name);
    // Partial folders go under either value of `which`, a restore's copies and draft only under
    // kAll. With no default, compilers that check enum switches can point here when a kind is
    // added.
    switch (KindOfName(entry.name, entry.is_folder)) {
      case OwnedName::kPartialFolder:
        RemoveFolderAndFiles(files, path);
        break;
      case OwnedName::kRestoreCopy:
      case OwnedName::kRestoreDraft:
        if (which == Leftovers::kAll) BestEffort(files.Remove(path.c_str()));
        break;
      case OwnedName::kNone:
      case OwnedName::kPlayerFile:
      case OwnedName::kBackupFolder:
      case OwnedName::kRestoreCommit:
        break;
    }
  }
}

}  // namespace qrv
