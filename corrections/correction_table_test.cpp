// Every rule of the table against a record built to match it, and against its near misses.
#include "corrections/correction_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>

namespace qrv {
namespace {

using Bytes = std::array<std::uint8_t, kPlayerRecordLength>;

// Works on raw bytes, so that a comparison also catches a change in a field that no test mentions.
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
  // The noise also fills the bytes a rule may write. The rating bytes at offsets 116, 224 and 344
  // start as 233, 101 and 125, so a stored 1, 2 or 3 always shows as a change.
  for (std::size_t i = 0; i < kPlayerRecordLength; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  record.universal_id.set(universal_id);
  record.stint_type = stint_type;
  std::uint8_t* batting = record.batting_line.bytes;
  // Totals below 3 cannot spare one for each of the three terms, so these stay 0 and the remainder
  // below cannot go negative.
  const std::uint8_t small = plate_appearances_total >= 3 ? 1 : 0;  // HBP, SH and SF each
  batting[11] = batting[20] = batting[21] = small;
  // The last of the six terms; left as noise, it would add to the total.
  batting[25] = 0;
  // For a total of 486 this is 483, and 483 + 1 + 1 + 1 gives 486 again.
  const std::uint16_t rest = static_cast<std::uint16_t>(plate_appearances_total - 3 * small);
  if (wrapped) {
    // For a total of 486, AB is 65535 and BB is 484; with the three single ones the sum is 66022,
    // which is 486 after dropping 65536. The rule matches only if the program keeps the total in
    // 16 bits.
    EncodeU16(batting + 0, 65535);                                  // AB
    EncodeU16(batting + 14, static_cast<std::uint16_t>(rest + 1));  // BB: 65535 + rest + 1 wraps
  } else {
    EncodeU16(batting + 0, rest);
    EncodeU16(batting + 14, 0);
  }
  EncodeU16(record.pitching_line.bytes + 0, batters_faced);
  return record;
}

// What a rule's action must do to a record: its rating byte and its first name, nothing else.
// The offsets are the record's own: first_name 22 (14 bytes), injury_rating_a 116, _b 224,
// _c 344.
Bytes Corrected(Bytes bytes, RatingField field, std::uint8_t value, const char* first_name) {
  // Indexed by the numeric value of RatingField, so the entries must follow the enum's order. The
  // leading 0 only fills the place of none, which the next line never looks up. The offsets are
  // written as numbers so that the expected bytes do not depend on RatingByte, which is under
  // test.
  constexpr std::size_t kRatingOffset[] = {0, 116, 224, 344};
  if (field != RatingField::none) bytes[kRatingOffset[static_cast<int>(field)]] = value;
  if (first_name[0] != '\0') {
    const std::size_t length = std::strlen(first_name);
    // Covers the whole field, not just the new letters: "Tuli N" goes to bytes 22 to 27 and bytes
    // 28 to 35 become zero, so leftovers of a longer old name count as an error.
    for (std::size_t i = 0; i < 14; ++i) {
      bytes[22 + i] = i < length ? static_cast<std::uint8_t>(first_name[i]) : 0;
    }
  }
  return bytes;
}

// The same for a row of the program's own table. The bytes come in by value, so the caller's copy
// from before the correction stays intact.
Bytes Corrected(Bytes bytes, const CorrectionRule& rule) {
  return Corrected(bytes, rule.rating_field, rule.rating_value, rule.new_first_name);
}

// The game's list of corrections, row by row as it was published, written out here apart from
// the program's table so that a wrong digit, value or letter in either shows: universal_id,
// order of trial within the key, plate appearances, batters faced, stint_type, rating field,
// rating value (0 where the row sets no rating), first name ("" where the row keeps it).
struct ListedRule {
  std::uint16_t universal_id;
  // Counts from 1 within each key; the program's table has no such column and expresses it by
  // position alone.
  int order;
  std::uint16_t plate_appearances;
  std::uint16_t batters_faced;
  std::uint8_t stint_type;
  RatingField rating_field;
  std::uint8_t rating_value;
  const char* new_first_name;
};

using enum RatingField;

// The rows must stand in the same sequence as kRules, because the first test pairs the two by
// index. A rule that is added, removed or altered has to be edited in both places.
constexpr ListedRule kListedRules[] = {
    {26398, 1, 3, 336, 3, injury_rating_a, 2, ""},
    {26495, 1, 486, 0, 3, injury_rating_a, 2, ""},
    {26495, 2, 197, 0, 2, injury_rating_b, 1, ""},
    {26495, 3, 289, 0, 2, injury_rating_b, 1, ""},
    {26896, 1, 45, 649, 3, injury_rating_a, 2, ""},
    {27276, 1, 201, 7, 3, injury_rating_a, 2, ""},
    {27762, 1, 0, 234, 3, injury_rating_a, 2, ""},
    {27877, 1, 333, 0, 3, injury_rating_a, 2, ""},
    {27928, 1, 160, 0, 3, injury_rating_a, 3, ""},
    {27948, 1, 0, 49, 3, injury_rating_a, 3, ""},
    {28235, 1, 16, 376, 3, injury_rating_a, 2, ""},
    {28327, 1, 25, 470, 3, injury_rating_a, 2, ""},
    {28386, 1, 328, 0, 3, injury_rating_a, 2, ""},
    {28486, 1, 442, 0, 3, injury_rating_a, 2, ""},
    {28609, 1, 5, 287, 3, none, 0, "Tuli N"},
    {28609, 2, 0, 59, 2, none, 0, "Tuli N"},
    {28609, 3, 5, 228, 2, none, 0, "Tuli N"},
    {28632, 1, 48, 599, 3, injury_rating_a, 2, ""},
    {28734, 1, 98, 0, 2, injury_rating_b, 1, ""},
    {28734, 2, 263, 0, 2, injury_rating_b, 1, ""},
    {28790, 1, 589, 0, 3, injury_rating_a, 2, ""},
    {28806, 1, 0, 147, 3, injury_rating_a, 3, ""},
    {28809, 1, 20, 514, 3, injury_rating_a, 2, ""},
    {28854, 1, 2, 257, 1, none, 0, "Orvo P"},
    {28876, 1, 82, 0, 3, injury_rating_a, 2, ""},
    {28887, 1, 3, 194, 3, injury_rating_a, 3, ""},
    {28890, 1, 16, 247, 2, injury_rating_c, 1, ""},
    {28890, 2, 6, 664, 2, injury_rating_c, 1, ""},
    {28894, 1, 0, 249, 3, injury_rating_a, 2, ""},
    {28906, 1, 0, 85, 3, injury_rating_a, 2, ""},
    {28985, 1, 101, 1, 3, injury_rating_a, 3, ""},
    {29027, 1, 0, 229, 3, injury_rating_a, 2, ""},
    {29050, 1, 27, 451, 3, injury_rating_a, 2, ""},
    {29068, 1, 139, 0, 3, injury_rating_a, 3, ""},
    {29090, 1, 279, 0, 3, injury_rating_a, 3, ""},
    {29098, 1, 170, 0, 3, injury_rating_a, 2, ""},
    {29157, 1, 147, 1, 3, injury_rating_a, 3, ""},
    {29225, 1, 1, 216, 3, injury_rating_a, 3, ""},
    {29257, 1, 25, 774, 3, injury_rating_a, 2, ""},
    {29341, 1, 0, 15, 2, none, 0, "Bramer G"},
    {29341, 2, 0, 65, 2, none, 0, "Bramer G"},
    {29341, 3, 0, 80, 3, none, 0, "Bramer G"},
    {29348, 1, 2, 605, 3, injury_rating_a, 2, ""},
    {29391, 1, 0, 105, 3, injury_rating_a, 3, ""},
    {29436, 1, 24, 0, 3, injury_rating_a, 3, ""},
    {29468, 1, 0, 271, 3, injury_rating_a, 2, ""},
    {29496, 1, 0, 152, 3, injury_rating_a, 3, ""},
    {29603, 1, 190, 0, 3, injury_rating_a, 2, ""},
    {29624, 1, 0, 78, 3, injury_rating_a, 3, ""},
    {29764, 1, 8, 259, 3, injury_rating_a, 2, ""},
    {29838, 1, 0, 145, 3, injury_rating_a, 3, ""},
    {29862, 1, 6, 402, 3, injury_rating_a, 2, ""},
    {29939, 1, 147, 0, 3, injury_rating_a, 3, ""},
    {30042, 1, 0, 139, 1, none, 0, "Kell S"},
    {30063, 1, 4, 344, 3, injury_rating_a, 2, ""},
    {30071, 1, 99, 0, 3, injury_rating_a, 3, ""},
    {30195, 1, 0, 164, 3, injury_rating_a, 2, ""},
    {30229, 1, 1, 130, 3, injury_rating_a, 3, "Bramer N"},
    {30229, 2, 0, 6, 2, none, 0, "Bramer N"},
    {30229, 3, 1, 124, 2, none, 0, "Bramer N"},
    {30447, 1, 109, 5, 3, injury_rating_a, 3, ""},
    {30615, 1, 279, 22, 3, injury_rating_a, 3, ""},
    {30671, 1, 0, 172, 3, injury_rating_a, 2, ""},
    {30785, 1, 0, 36, 1, none, 0, "Tuli S"},
    {30983, 1, 0, 195, 3, injury_rating_a, 2, ""},
    {30988, 1, 2, 119, 3, injury_rating_a, 2, ""},
    {31631, 1, 196, 0, 1, none, 0, "Orvo G"},
    {31676, 1, 24, 334, 3, injury_rating_a, 2, ""},
    {31785, 1, 56, 0, 3, injury_rating_a, 3, ""},
    {32447, 1, 0, 64, 3, none, 0, "Kell G"},
    {32447, 2, 0, 43, 2, none, 0, "Kell G"},
    {32447, 3, 0, 21, 2, none, 0, "Kell G"},
};

// The one listed rule that tests exactly these quantities, if any: a plain scan.
const ListedRule* ScanTable(std::uint16_t id, std::uint16_t pa, std::uint16_t bf, std::uint8_t st) {
  // Compares all four quantities with every row and uses neither the bit table nor the key index,
  // so a mistake in those cannot also slip into the expected result.
  for (const ListedRule& rule : kListedRules) {
    if (rule.universal_id == id && rule.plate_appearances == pa && rule.batters_faced == bf &&
        rule.stint_type == st) {
      return &rule;
    }
  }
  return nullptr;
}

// Runs FindCorrection on `record` and checks its result and every byte against the listed
// rules.
void ExpectOutcome(PlayerRecord record, std::uint16_t id, std::uint16_t pa, std::uint16_t bf,
                   std::uint8_t st, const std::string& what) {
  // The record is a by-value copy, so the calls below do not touch the caller's; the bytes have to
  // be saved before the first call changes them.
  const Bytes before = BytesOf(record);
  const ListedRule* rule = ScanTable(id, pa, bf, st);
  ASSERT_EQ(FindCorrection(record), rule != nullptr) << what;
  // Without a matching rule the expected bytes are the old ones, so a miss that still writes
  // something fails too.
  const Bytes want = rule != nullptr ? Corrected(before, rule->rating_field, rule->rating_value,
                                                 rule->new_first_name)
                                     : before;
  ASSERT_EQ(BytesOf(record), want) << what;
  // The second call gets the record as the first one left it. It must report the same match and
  // leave the same bytes, which holds because a correction does not alter the quantities it is
  // found by.
  ASSERT_EQ(FindCorrection(record), rule != nullptr) << what << ", second time";
  ASSERT_EQ(BytesOf(record), want) << what << ", second time";
}

TEST(CorrectionTableTest, TableIsTheListedRulesInTheirOrder) {
  const std::span<const CorrectionRule> table = CorrectionTable();
  // Fatal on a mismatch, because the loop indexes both tables with the same i.
  ASSERT_EQ(table.size(), std::size(kListedRules));
  int order = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CorrectionRule& rule = table[i];
    const ListedRule& listed = kListedRules[i];
    const std::string what = "row " + std::to_string(i + 1) + " (" +
                             std::to_string(listed.universal_id) + ", order " +
                             std::to_string(listed.order) + ")";
    // Recomputes the position within the key from the program's table: the three rows of 26495
    // give 1, 2, 3, and 26896 starts again at 1. Swapped rows of one key would therefore show.
    order = i > 0 && table[i - 1].universal_id == rule.universal_id ? order + 1 : 1;
    EXPECT_EQ(rule.universal_id, listed.universal_id) << what;
    EXPECT_EQ(order, listed.order) << what;
    EXPECT_EQ(rule.plate_appearances, listed.plate_appearances) << what;
    EXPECT_EQ(rule.batters_faced, listed.batters_faced) << what;
    EXPECT_EQ(rule.stint_type, listed.stint_type) << what;
    EXPECT_EQ(rule.rating_field, listed.rating_field) << what;
    EXPECT_EQ(rule.rating_value, listed.rating_value) << what;
    // The two names are separate pointers, so the characters have to be compared, not the
    // addresses.
    EXPECT_STREQ(rule.new_first_name, listed.new_first_name) << what;
  }
}

// Builds the records from the list in this file, so a wrong number in the program's table appears
// as a record that is not matched or is changed wrongly.
TEST(CorrectionTableTest, EveryListedRuleCorrectsTheRecordItDescribes) {
  for (const ListedRule& listed : kListedRules) {
    const std::string what =
        std::to_string(listed.universal_id) + ", order " + std::to_string(listed.order);
    PlayerRecord record = RecordWith(listed.universal_id, listed.plate_appearances,
                                     listed.batters_faced, listed.stint_type);
    const Bytes before = BytesOf(record);
    ASSERT_TRUE(FindCorrection(record)) << what;
    EXPECT_EQ(BytesOf(record),
              Corrected(before, listed.rating_field, listed.rating_value, listed.new_first_name))
        << what;
  }
}

// Starts from the program's own rows, which adds what the listed rules are not tried with: totals
// that wrap past 65535, and a second correction of the same record.
TEST(CorrectionTableTest, EveryRuleMatchesItsRecordAndChangesOnlyItsBytes) {
  for (const CorrectionRule& rule : CorrectionTable()) {
    const std::string what =
        "rule " + std::to_string(rule.universal_id) + "/" + std::to_string(rule.plate_appearances) +
        "/" + std::to_string(rule.batters_faced) + "/" + std::to_string(rule.stint_type);
    for (bool wrapped : {false, true}) {
      PlayerRecord record = RecordWith(rule.universal_id, rule.plate_appearances,
                                       rule.batters_faced, rule.stint_type, wrapped);
      // Checks the test's own record first. If RecordWith and plate_appearances disagreed about
      // the terms, the failures further down would wrongly point at the matching.
      ASSERT_EQ(plate_appearances(record.batting_line), rule.plate_appearances);
      const Bytes before = BytesOf(record);
      ASSERT_TRUE(FindCorrection(record)) << what << (wrapped ? " wrapped" : "");
      EXPECT_EQ(BytesOf(record), Corrected(before, rule)) << what;
      // Already corrected by the call above, the record must match again and end with the same
      // bytes.
      ASSERT_TRUE(FindCorrection(record)) << what << " again";
      EXPECT_EQ(BytesOf(record), Corrected(before, rule)) << what << " again";
    }
  }
}

// Moves one tested quantity at a time, so each of the four comparisons has to reject by itself.
// The expected result comes from ScanTable instead of being taken as a miss, so the test stays
// right if a moved value lands on another row.
TEST(CorrectionTableTest, NearMissesOfEveryRuleFollowTheTable) {
  for (const CorrectionRule& rule : CorrectionTable()) {
    const std::uint16_t id = rule.universal_id, pa = rule.plate_appearances,
                        bf = rule.batters_faced;
    const std::uint8_t st = rule.stint_type;
    const std::string what = "near " + std::to_string(id) + "/" + std::to_string(pa) + "/" +
                             std::to_string(bf) + "/" + std::to_string(st);
    for (int delta : {-1, 1}) {
      // A total of 0 minus 1 becomes 65535, a value RecordWith can still build: 65532 at bats plus
      // the three single ones.
      const auto pa2 = static_cast<std::uint16_t>(pa + delta);
      const auto bf2 = static_cast<std::uint16_t>(bf + delta);
      const auto id2 = static_cast<std::uint16_t>(id + delta);
      ExpectOutcome(RecordWith(id, pa2, bf, st), id, pa2, bf, st,
                    what + " pa" + std::to_string(delta));
      ExpectOutcome(RecordWith(id, pa, bf2, st), id, pa, bf2, st,
                    what + " bf" + std::to_string(delta));
      // No two keys of the table are consecutive numbers, so each moved id is unlisted and must be
      // turned away although the other three quantities fit.
      ExpectOutcome(RecordWith(id2, pa, bf, st), id2, pa, bf, st,
                    what + " id" + std::to_string(delta));
    }
    // Rules use the stint types 1 to 3; 0, 4 and 255 try values outside that range.
    for (std::uint8_t other : {0, 1, 2, 3, 4, 255}) {
      if (other == st) continue;
      ExpectOutcome(RecordWith(id, pa, bf, other), id, pa, bf, other,
                    what + " st" + std::to_string(other));
    }
  }
}

// Sorts the rows into four separate groups and checks their sizes: 31 and 19 rating A rules with
// the values 2 and 3, 6 rating B or C rules, and 16 rules with a name, together the 72 rows.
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
    // The first rule of 30229 sets both a name and rating A. It is counted with the names only, or
    // the groups would add up to 73.
    if (rule.rating_field == RatingField::injury_rating_a && !names) {
      EXPECT_EQ(rule.stint_type, kStintCombined);
      ++rating_a_by_value[rule.rating_value];
    }
    // These two ratings occur only on one team's share of a season and only with the value 1.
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
  // Eight names for eight keys: the rules of one key repeat its name, and no name is used by two
  // keys.
  for (const auto& [name, keys] : keys_by_name) EXPECT_EQ(keys.size(), 1u) << name;
  EXPECT_EQ(*keys_by_name["Bramer N"].begin(), 30229);
}

// Where a key has both share rules and a combined rule, the totals must add up, which catches a
// mistyped number without a second list. For 28609 the shares 0/59 and 5/228 give the combined
// 5/287.
TEST(CorrectionTableTest, CombinedRulesAreTheSumsOfTheirShares) {
  std::map<std::uint16_t, std::array<unsigned, 4>> sums;  // pa and bf of shares, then combined
  for (const CorrectionRule& rule : CorrectionTable()) {
    auto& s = sums[rule.universal_id];
    // A share adds to the first pair, while the combined row below is stored in the second.
    if (rule.stint_type == kStintTeamShare)
      s[0] += rule.plate_appearances, s[1] += rule.batters_faced;
    if (rule.stint_type == kStintCombined) s[2] = rule.plate_appearances, s[3] = rule.batters_faced;
  }
  int checked = 0;
  // A second pass is needed because the sums must be complete first: the combined row comes before
  // the shares for 26495 but after them for 29341.
  for (const CorrectionRule& rule : CorrectionTable()) {
    const auto& s = sums[rule.universal_id];
    // Skips combined rows of keys without share rules. 28734 and 28890 have shares but no combined
    // row, so they are not compared either.
    if (rule.stint_type != kStintCombined || (s[0] == 0 && s[1] == 0)) continue;
    EXPECT_EQ(s[0], s[2]) << rule.universal_id;
    EXPECT_EQ(s[1], s[3]) << rule.universal_id;
    ++checked;
  }
  // Without this count the test would also pass if the condition above skipped every row.
  EXPECT_EQ(checked, 5);  // 26495, 28609, 29341, 30229, 32447
}

// The ids 0 and 65535 are the first and last bits of the listed-id table. The second case carries
// the totals and stint type of the 26398 rule, so only its id rules it out. The last two carry the
// combined totals of 30229 with stint types that no rule has.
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
    // None of these cases is in the list, so ExpectOutcome demands false and unchanged bytes from
    // both of its calls.
    ExpectOutcome(RecordWith(c.id, c.pa, c.bf, c.st), c.id, c.pa, c.bf, c.st, std::to_string(c.id));
  }
}

}  // namespace
}  // namespace qrv
