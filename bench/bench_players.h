// What the benchmark programs share: their synthetic players, the correction dialog over one
// slot, writing a player file with the engine, and the medians of timed runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "corrections/correction_passes.h"
#include "corrections/correction_table.h"
#include "corrections/testing/fixed_selection_list.h"
#include "playerdb/player_file_layout.h"
#include "playerdb/player_record.h"

namespace qrv::bench {

// The largest file the benchmarks make, and the smallest: one player for each rule.
inline constexpr long kMostRecords = 65536;
inline constexpr long kFewestRecords = static_cast<long>(kCorrectionRuleCount);

// Where rule k's player stands among `count` players: spread evenly through the file.
inline long RulePosition(std::size_t k, long count) {
  return static_cast<long>(k * count / kCorrectionRuleCount);
}

// Player `i` of `count`: noise that no rule matches, except at the rules' positions, where
// rule k's player stands.
inline PlayerRecord Player(long i, long count) {
  PlayerRecord record;
  std::memset(&record, static_cast<int>(i & 0x7F), sizeof record);
  record.local_id.set(static_cast<std::int16_t>(i - count / 2));
  record.universal_id.set(static_cast<std::uint16_t>(1000 + i % 5000));  // in no rule
  record.stint_type = kStintOnlyTeam;
  const auto rules = CorrectionTable();
  for (std::size_t k = 0; k < rules.size(); ++k) {
    if (RulePosition(k, count) != i) continue;
    record.universal_id.set(rules[k].universal_id);
    record.stint_type = rules[k].stint_type;
    std::memset(record.batting_line.bytes, 0, sizeof record.batting_line.bytes);
    EncodeU16(record.batting_line.bytes, rules[k].plate_appearances);
    EncodeU16(record.pitching_line.bytes, rules[k].batters_faced);
  }
  return record;
}

// All `count` players, in key order.
inline std::vector<PlayerRecord> Players(long count) {
  std::vector<PlayerRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) records.push_back(Player(i, count));
  return records;
}

// Writes `records` as a new player file with base path `base`, with our engine.
inline bool WritePlayerFile(const std::string& base, const std::vector<PlayerRecord>& records) {
  return CreatePlayerFile(PlatformFileLayer(), base, records) == kIsamOk;
}

// The main dialog's part in the command, with the database of `folder` selected, working
// through `files` and `process`.
class BenchDialog final : public CorrectionPasses {
 public:
  BenchDialog(const std::string& folder, FileLayer& files, Process& process)
      : CorrectionPasses(files, process) {
    settings_.location_slots[kSlot] = folder;
  }

 protected:
  DatabaseList& database_list() override { return list_; }
  const GameSettings& game_settings() const override { return settings_; }

 private:
  static constexpr int kSlot = 0;
  GameSettings settings_;
  testing::FixedSelectionList list_{kSlot};
};

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace qrv::bench
