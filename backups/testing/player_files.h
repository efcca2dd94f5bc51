// For the tests of backups and restores: the player files of a folder, with their bytes.
#pragma once

#include <filesystem>
#include <iterator>

#include "backups/backup_names.h"
#include "platform/testing/temp_folder.h"

namespace qrv::testing {

// The player files of `folder` (qrvplyr.* of any case), by name, with their bytes.
inline Files PlayerFilesIn(const std::filesystem::path& folder) {
  Files files = FilesIn(folder);
  for (auto it = files.begin(); it != files.end();) {
    it = IsPlayerFileName(it->first) ? std::next(it) : files.erase(it);
  }
  return files;
}

}  // namespace qrv::testing
