// For the tests of a restore's durability order: which recorded calls change the player files
// of a database folder.
#pragma once

#include <string>

#include "backups/backup_names.h"
#include "platform/testing/recording_file_layer.h"

namespace qrv::testing {

// Whether `call` replaces or removes a player file directly in the database folder `folder`.
inline bool ChangesAPlayerFile(const RecordingFileLayer::Call& call, const std::string& folder) {
  using Op = RecordingFileLayer::Op;
  auto in_folder = [&](const std::string& path) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path.find_first_of("\\/", folder.size() + 1) == std::string::npos &&
           IsPlayerFileName(path.substr(folder.size() + 1));
  };
  return (call.op == Op::kRename && in_folder(call.to)) ||
         ((call.op == Op::kRemove || call.op == Op::kRename) && in_folder(call.path));
}

}  // namespace qrv::testing
