// Checks shared by the tests that run PlayerFile over a real library: a full walk, and a walk
// that rewrites records on the way.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "locations/game_settings.h"
#include "playerdb/player_file.h"

namespace qrv::testing {

// Opens the player file of `slot`, reads every record in key order and closes it. Each
// read must succeed up to the normal end.
inline std::vector<PlayerRecord> ReadAllRecords(const GameSettings& settings, int slot) {
  std::vector<PlayerRecord> records;
  PlayerFile file;
  EXPECT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, slot), 1);
  PlayerRecord buffer{};
  std::int16_t code = file.First(kPlayerIndexKey, buffer);
  for (; code == kFileOk; code = file.Next(kPlayerIndexKey, buffer)) records.push_back(buffer);
  EXPECT_EQ(code, kFileNoMoreRecords);
  EXPECT_EQ(file.Close(), kFileOk);
  return records;
}

// Opens the player file of `slot` exclusively and rewrites every other record, changing the
// three injury ratings and nothing else. Returns what the file must hold afterwards.
inline std::vector<PlayerRecord> RewriteEveryOtherRecord(const GameSettings& settings, int slot) {
  std::vector<PlayerRecord> expected;
  PlayerFile file;
  EXPECT_EQ(file.Open(settings, PlayerFile::Access::kExclusive, slot), 1);
  PlayerRecord buffer{};
  std::int16_t code = file.First(kPlayerIndexKey, buffer);
  for (; code == kFileOk; code = file.Next(kPlayerIndexKey, buffer)) {
    if (expected.size() % 2 == 0) {
      buffer.injury_rating_a = static_cast<std::uint8_t>(~buffer.injury_rating_a);
      buffer.injury_rating_b = 1;
      buffer.injury_rating_c = 2;
      EXPECT_EQ(file.Rewrite(buffer), kFileOk);
    }
    expected.push_back(buffer);
  }
  EXPECT_EQ(code, kFileNoMoreRecords);
  EXPECT_EQ(file.Close(), kFileOk);
  return expected;
}

// The records in ascending key order.
inline std::vector<PlayerRecord> SortedByKey(std::vector<PlayerRecord> records) {
  std::sort(records.begin(), records.end(), [](const PlayerRecord& a, const PlayerRecord& b) {
    return a.local_id.get() < b.local_id.get();
  });
  return records;
}

inline void ExpectSameBytes(const std::vector<PlayerRecord>& actual,
                            const std::vector<PlayerRecord>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(PlayerRecord)), 0)
        << "record " << i << ", local_id " << expected[i].local_id.get();
  }
}

}  // namespace qrv::testing
