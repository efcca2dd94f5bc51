// Every rule of the table against a record built to match it, and against its near misses.
#include "corrections/correction_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace qrv {
namespace {

using Bytes = std::array<std::uint8_t, kPlayerRecordLength>;

Bytes BytesOf(const PlayerRecord& record) {
  Bytes bytes;
  std::memcpy(bytes.data(), &record, bytes.size());
  return bytes;
}

// A record full of noise with the four tested quantities set. Plate appearances are spread
// over the six terms (or made to wrap past 65535) so that no single term decides the total.
PlayerRecord RecordWith(std::uint16_t universal_id, std::uint16_t plate_appearances_total,
                        std::uint16_t batters_faced, std::uint8_t stint_type,
                        bool wrapped = false) {
  PlayerRecord record;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  for (std::size_t i = 0; i < kPlayerRecordLength; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  record.universal_id.set(universal_id);
  record.stint_type = stint_type;
  std::uint8_t* batting = record.batting_line.bytes;
  const std::uint8_t small = plate_appearances_total >= 3 ? 1 : 0;  // HBP, SH and SF each
  batting[11] = batting[20] = batting[21] = small;
  batting[25] = 0;
  const std::uint16_t rest = static_cast<std::uint16_t>(plate_appearances_total - 3 * small);
  if (wrapped) {
    EncodeU16(batting + 0, 65535);                                  // AB
    EncodeU16(batting + 14, static_cast<std::uint16_t>(rest + 1));  // BB: 65535 + rest + 1 wraps
  } else {
    EncodeU16(batting + 0, rest);
    EncodeU16(batting + 14, 0);
  }
  EncodeU16(record.pitching_line.bytes + 0, batters_faced);
  return record;
}

// What a rule must do to a record: its rating byte and its first name, nothing else.
Bytes Corrected(Bytes bytes, const CorrectionRule& rule) {
  constexpr std::size_t kRatingOffset[] = {0, 116, 224, 344};
  if (rule.rating_field != RatingField::none) {
    bytes[kRatingOffset[static_cast<int>(rule.rating_field)]] = rule.rating_value;
  }
  if (rule.new_first_name[0] != '\0') {
    const std::size_t length = std::strlen(rule.new_first_name);
    for (std::size_t i = 0; i < kFirstNameWidth; ++i) {
      bytes[22 + i] = i < length ? static_cast<std::uint8_t>(rule.new_first_name[i]) : 0;
    }
  }
  return bytes;
}

// The one rule of the table that tests exactly these quantities, if any: a plain scan.
const CorrectionRule* ScanTable(std::uint16_t id, std::uint16_t pa, std::uint16_t bf,
                                std::uint8_t st) {
  for (const CorrectionRule& rule : CorrectionTable()) {
    if (rule.universal_id == id && rule.plate_appearances == pa && rule.batters_faced == bf &&
        rule.stint_type == st) {
      return &rule;
    }
  }
  return nullptr;
}

// Runs FindCorrection on `record` and checks its result and every byte against the scan.
void ExpectOutcome(PlayerRecord record, std::uint16_t id, std::uint16_t pa, std::uint16_t bf,
                   std::uint8_t st, const std::string& what) {
  const Bytes before = BytesOf(record);
  const CorrectionRule* rule = ScanTable(id, pa, bf, st);
  ASSERT_EQ(FindCorrection(record), rule != nullptr) << what;
  const Bytes want = rule != nullptr ? Corrected(before, *rule) : before;
  ASSERT_EQ(BytesOf(record), want) << what;
  ASSERT_EQ(FindCorrection(record), rule != nullptr) << what << ", second time";
  ASSERT_EQ(BytesOf(record), want) << what << ", second time";
}

TEST(CorrectionTableTest, EveryRuleMatchesItsRecordAndChangesOnlyItsBytes) {
  for (const CorrectionRule& rule : CorrectionTable()) {
    const std::string what =
        "rule " + std::to_string(rule.universal_id) + "/" + std::to_string(rule.plate_appearances) +
        "/" + std::to_string(rule.batters_faced) + "/" + std::to_string(rule.stint_type);
    for (bool wrapped : {false, true}) {
      PlayerRecord record = RecordWith(rule.universal_id, rule.plate_appearances,
                                       rule.batters_faced, rule.stint_type, wrapped);
      ASSERT_EQ(plate_appearances(record.batting_line), rule.plate_appearances);
      const Bytes before = BytesOf(record);
      ASSERT_TRUE(FindCorrection(record)) << what << (wrapped ? " wrapped" : "");
      EXPECT_EQ(BytesOf(record), Corrected(before, rule)) << what;
      ASSERT_TRUE(FindCorrection(record)) << what << " again";
      EXPECT_EQ(BytesOf(record), Corrected(before, rule)) << what << " again";
    }
  }
}

TEST(CorrectionTableTest, NearMissesOfEveryRuleFollowTheTable) {
  for (const CorrectionRule& rule : CorrectionTable()) {
    const std::uint16_t id = rule.universal_id, pa = rule.plate_appearances,
                        bf = rule.batters_faced;
    const std::uint8_t st = rule.stint_type;
    const std::string what = "near " + std::to_string(id) + "/" + std::to_string(pa) + "/" +
                             std::to_string(bf) + "/" + std::to_string(st);
    for (int delta : {-1, 1}) {
      const auto pa2 = static_cast<std::uint16_t>(pa + delta);
      const auto bf2 = static_cast<std::uint16_t>(bf + delta);
      const auto id2 = static_cast<std::uint16_t>(id + delta);
      ExpectOutcome(RecordWith(id, pa2, bf, st), id, pa2, bf, st,
                    what + " pa" + std::to_string(delta));
      ExpectOutcome(RecordWith(id, pa, bf2, st), id, pa, bf2, st,
                    what + " bf" + std::to_string(delta));
      ExpectOutcome(RecordWith(id2, pa, bf, st), id2, pa, bf, st,
                    what + " id" + std::to_string(delta));
    }
    for (std::uint8_t other : {0, 1, 2, 3, 4, 255}) {
      if (other == st) continue;
      ExpectOutcome(RecordWith(id, pa, bf, other), id, pa, bf, other,
                    what + " st" + std::to_string(other));
    }
  }
}

TEST(CorrectionTableTest, TableHoldsTheGamesCorrections) {
  std::map<int, int> rating_a_by_value;
  int share_ratings = 0, name_rules = 0;
  std::map<std::string, std::set<std::uint16_t>> keys_by_name;
  for (const CorrectionRule& rule : CorrectionTable()) {
    const bool names = rule.new_first_name[0] != '\0';
    if (names) {
      ++name_rules;
      keys_by_name[rule.new_first_name].insert(rule.universal_id);
    }
    if (rule.rating_field == RatingField::injury_rating_a && !names) {
      EXPECT_EQ(rule.stint_type, kStintCombined);
      ++rating_a_by_value[rule.rating_value];
    }
    if (rule.rating_field == RatingField::injury_rating_b ||
        rule.rating_field == RatingField::injury_rating_c) {
      EXPECT_EQ(rule.stint_type, kStintTeamShare);
      EXPECT_EQ(rule.rating_value, 1);
      ++share_ratings;
    }
  }
  EXPECT_EQ(rating_a_by_value[2], 31);
  EXPECT_EQ(rating_a_by_value[3], 19);
  EXPECT_EQ(share_ratings, 6);
  EXPECT_EQ(name_rules, 16);
  ASSERT_EQ(keys_by_name.size(), 8u);
  for (const auto& [name, keys] : keys_by_name) EXPECT_EQ(keys.size(), 1u) << name;
  EXPECT_EQ(*keys_by_name["Bramer N"].begin(), 30229);
}

TEST(CorrectionTableTest, CombinedRulesAreTheSumsOfTheirShares) {
  std::map<std::uint16_t, std::array<unsigned, 4>> sums;  // pa and bf of shares, then combined
  for (const CorrectionRule& rule : CorrectionTable()) {
    auto& s = sums[rule.universal_id];
    if (rule.stint_type == kStintTeamShare)
      s[0] += rule.plate_appearances, s[1] += rule.batters_faced;
    if (rule.stint_type == kStintCombined) s[2] = rule.plate_appearances, s[3] = rule.batters_faced;
  }
  int checked = 0;
  for (const CorrectionRule& rule : CorrectionTable()) {
    const auto& s = sums[rule.universal_id];
    if (rule.stint_type != kStintCombined || (s[0] == 0 && s[1] == 0)) continue;
    EXPECT_EQ(s[0], s[2]) << rule.universal_id;
    EXPECT_EQ(s[1], s[3]) << rule.universal_id;
    ++checked;
  }
  EXPECT_EQ(checked, 5);  // 26495, 28609, 29341, 30229, 32447
}

TEST(CorrectionTableTest, RecordsOutsideTheTableAreLeftAlone) {
  struct Case {
    std::uint16_t id, pa, bf;
    std::uint8_t st;
  } cases[] = {
      {0, 0, 0, 3},       {65535, 3, 336, 3},  // keys not in the table
      {28734, 361, 0, 3},                      // the sum of two shares, with no combined rule
      {26495, 486, 0, 2},                      // combined totals on a share
      {30229, 1, 130, 0}, {30229, 1, 130, 4},
  };
  for (const Case& c : cases) {
    ExpectOutcome(RecordWith(c.id, c.pa, c.bf, c.st), c.id, c.pa, c.bf, c.st, std::to_string(c.id));
  }
}

}  // namespace
}  // namespace qrv
