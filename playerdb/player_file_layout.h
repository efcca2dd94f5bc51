// The player file in our keyed-file engine's terms: its record layout, derived from the
// utility's own definition of the file so that what the tools and tests write is exactly what
// the utility opens, and the engine's own making and reading of a whole player file. The one
// file of playerdb/ that sees the engine (README, Layout), for qrvdb, the tests and the
// benchmarks; the utility reaches the engine only through the database library and never
// includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/engine_library.h"
#include "isam/isam_build.h"
#include "platform/file_layer.h"
#include "playerdb/player_file.h"
#include "playerdb/player_record.h"

namespace qrv {

inline const RecordLayout& PlayerFileLayout() {
  static const RecordLayout layout = [] {
    PlayerFile file;
    file.Define();
    RecordLayout derived;
    // The player file's definition is one the engine honours; the player-file tests prove it.
    static_cast<void>(LayoutFromDefinition(file.file_definition, &derived));
    return derived;
  }();
  return layout;
}

// Creates the player file with base path `base` (BASE.dat, BASE.idx) through `files`, holding
// `records` in key order: kIsamOk, or the engine's error of the create (kIsamExists: a file of
// that name was there and is left alone) or of the load (the new file is then left empty).
inline IsamError CreatePlayerFile(FileLayer& files, const std::string& base,
                                  const std::vector<PlayerRecord>& records) {
  const IsamError error = CreateIsamFile(files, base, PlayerFileLayout());
  if (error != kIsamOk) return error;
  return LoadIsamRecords(files, base, PlayerFileLayout(),
                         reinterpret_cast<const std::uint8_t*>(records.data()),
                         records.size() * sizeof(PlayerRecord));
}

}  // namespace qrv
