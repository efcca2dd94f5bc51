// The player file's layout as the engine takes it, derived from the utility's own definition
// of the file, so that what the tools write is exactly what the utility opens.
#pragma once

#include "isam/engine_library.h"
#include "playerdb/player_file.h"

namespace qrv {

inline const RecordLayout& PlayerFileLayout() {
  static const RecordLayout layout = [] {
    PlayerFile file;
    file.Define();
    RecordLayout derived;
    // The player file's definition is one the engine honours; the player-file tests prove it.
    LayoutFromDefinition(file.file_definition, &derived);
    return derived;
  }();
  return layout;
}

}  // namespace qrv
