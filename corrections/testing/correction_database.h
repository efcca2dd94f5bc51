// For the tests of the correction command: player records made to match a rule or not, a
// version-11 database folder holding a real keyed player file, and a dialog over one slot.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "corrections/correction_passes.h"
#include "corrections/correction_table.h"
#include "corrections/testing/fixed_selection_list.h"
#include "platform/file_layer.h"
#include "platform/process.h"
#include "platform/testing/temp_folder.h"
#include "playerdb/player_file.h"
#include "playerdb/player_file_layout.h"
#include "playerdb/testing/engine_player_file.h"

namespace qrv::testing {

// The dialog's side of the command: a list whose one entry carries slot `slot`, and settings;
// the passes work through `files` and `process`.
class CorrectionDialog final : public CorrectionPasses {
 public:
  CorrectionDialog(int slot, FileLayer& files, Process& process)
      : CorrectionPasses(files, process), list(slot) {}

  FixedSelectionList list;
  GameSettings settings;

 protected:
  DatabaseList& database_list() override { return list; }
  const GameSettings& game_settings() const override { return settings; }
};

// A record of noise with the four quantities the rules test.
inline PlayerRecord PlayerWith(std::int16_t local_id, std::uint16_t universal_id,
                               std::uint16_t plate_appearances_total, std::uint16_t batters_faced,
                               std::uint8_t stint_type) {
  PlayerRecord record;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 31 + local_id);
  }
  record.local_id.set(local_id);
  record.universal_id.set(universal_id);
  record.stint_type = stint_type;
  std::memset(record.batting_line.bytes, 0, sizeof record.batting_line.bytes);
  EncodeU16(record.batting_line.bytes, plate_appearances_total);  // all at-bats
  EncodeU16(record.pitching_line.bytes, batters_faced);
  CopyFieldText(record.display_name, ("Player " + std::to_string(local_id)).c_str(),
                kDisplayNameWidth);
  return record;
}

inline PlayerRecord PlayerMatching(std::int16_t local_id, const CorrectionRule& rule) {
  return PlayerWith(local_id, rule.universal_id, rule.plate_appearances, rule.batters_faced,
                    rule.stint_type);
}

// The record as the table corrects it, or unchanged.
inline PlayerRecord Corrected(PlayerRecord record) {
  FindCorrection(record);
  return record;
}

inline bool SameBytes(const PlayerRecord& a, const PlayerRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// `got` holds exactly the records of `want`, byte for byte, in order; the sizes are compared
// first, so that a short read fails the check rather than the test program.
inline ::testing::AssertionResult SameRecords(const std::vector<PlayerRecord>& got,
                                              const std::vector<PlayerRecord>& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " records, not " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!SameBytes(got[i], want[i])) return ::testing::AssertionFailure() << "record " << i;
  }
  return ::testing::AssertionSuccess();
}

// `records` with those at the positions that `corrected` picks as the table corrects them.
template <typename Picked>
std::vector<PlayerRecord> CorrectedWhere(std::vector<PlayerRecord> records, Picked corrected) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (corrected(i)) records[i] = Corrected(records[i]);
  }
  return records;
}

// A database folder of version `version` holding a player file with `records`. The folder is
// laid out as the game lays it out, with its own names and numbers rather than the program's
// constants: VER holds the version byte (the game's current format is 11), and the player
// file is "qrvplyr".
class Database {
 public:
  static constexpr std::uint8_t kGameVersion = 11;

  Database(const std::string& name, const std::vector<PlayerRecord>& records,
           std::uint8_t version = kGameVersion)
      : folder_(temp_.path() / name) {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "VER", std::ios::binary).put(static_cast<char>(version));
    EXPECT_EQ(CreatePlayerFile(PlatformFileLayer(), base(), records), kIsamOk);
  }
  std::string folder() const { return folder_.string(); }
  const std::filesystem::path& path() const { return folder_; }
  std::string base() const { return (folder_ / "qrvplyr").string(); }

  // Every record in key order, read through the engine.
  std::vector<PlayerRecord> Read() const {
    std::vector<PlayerRecord> records;
    EXPECT_EQ(ReadPlayerFile(PlatformFileLayer(), base(), &records), kIsamOk);
    return records;
  }

 private:
  TempFolder temp_;
  std::filesystem::path folder_;
};

}  // namespace qrv::testing
