// For the tests of backups and restores: the folders of a database folder that the utility
// owns, backups and partial ones, by name.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backups/backup_names.h"

namespace qrv::testing {

// The backup folders and the partial folders in `folder`, sorted by name.
inline std::vector<std::string> BackupFoldersIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const OwnedName kind = KindOfName(name, entry.is_directory());
    if (kind == OwnedName::kBackupFolder || kind == OwnedName::kPartialFolder) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qrv::testing
