// The correction table's data and FindCorrection.
#include "corrections/correction_table.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qrv {
namespace {

using enum RatingField;

// universal_id, plate_appearances, batters_faced, stint_type, rating_field, rating_value,
// new_first_name.
constexpr std::array<CorrectionRule, kCorrectionRuleCount> kRules = {{
    {26398, 3, 336, 3, injury_rating_a, 2, ""},  {26495, 486, 0, 3, injury_rating_a, 2, ""},
    {26495, 197, 0, 2, injury_rating_b, 1, ""},  {26495, 289, 0, 2, injury_rating_b, 1, ""},
    {26896, 45, 649, 3, injury_rating_a, 2, ""}, {27276, 201, 7, 3, injury_rating_a, 2, ""},
    {27762, 0, 234, 3, injury_rating_a, 2, ""},  {27877, 333, 0, 3, injury_rating_a, 2, ""},
    {27928, 160, 0, 3, injury_rating_a, 3, ""},  {27948, 0, 49, 3, injury_rating_a, 3, ""},
    {28235, 16, 376, 3, injury_rating_a, 2, ""}, {28327, 25, 470, 3, injury_rating_a, 2, ""},
    {28386, 328, 0, 3, injury_rating_a, 2, ""},  {28486, 442, 0, 3, injury_rating_a, 2, ""},
    {28609, 5, 287, 3, none, 0, "Tuli N"},       {28609, 0, 59, 2, none, 0, "Tuli N"},
    {28609, 5, 228, 2, none, 0, "Tuli N"},       {28632, 48, 599, 3, injury_rating_a, 2, ""},
    {28734, 98, 0, 2, injury_rating_b, 1, ""},   {28734, 263, 0, 2, injury_rating_b, 1, ""},
    {28790, 589, 0, 3, injury_rating_a, 2, ""},  {28806, 0, 147, 3, injury_rating_a, 3, ""},
    {28809, 20, 514, 3, injury_rating_a, 2, ""}, {28854, 2, 257, 1, none, 0, "Orvo P"},
    {28876, 82, 0, 3, injury_rating_a, 2, ""},   {28887, 3, 194, 3, injury_rating_a, 3, ""},
    {28890, 16, 247, 2, injury_rating_c, 1, ""}, {28890, 6, 664, 2, injury_rating_c, 1, ""},
    {28894, 0, 249, 3, injury_rating_a, 2, ""},  {28906, 0, 85, 3, injury_rating_a, 2, ""},
    {28985, 101, 1, 3, injury_rating_a, 3, ""},  {29027, 0, 229, 3, injury_rating_a, 2, ""},
    {29050, 27, 451, 3, injury_rating_a, 2, ""}, {29068, 139, 0, 3, injury_rating_a, 3, ""},
    {29090, 279, 0, 3, injury_rating_a, 3, ""},  {29098, 170, 0, 3, injury_rating_a, 2, ""},
    {29157, 147, 1, 3, injury_rating_a, 3, ""},  {29225, 1, 216, 3, injury_rating_a, 3, ""},
    {29257, 25, 774, 3, injury_rating_a, 2, ""}, {29341, 0, 15, 2, none, 0, "Bramer G"},
    {29341, 0, 65, 2, none, 0, "Bramer G"},      {29341, 0, 80, 3, none, 0, "Bramer G"},
    {29348, 2, 605, 3, injury_rating_a, 2, ""},  {29391, 0, 105, 3, injury_rating_a, 3, ""},
    {29436, 24, 0, 3, injury_rating_a, 3, ""},   {29468, 0, 271, 3, injury_rating_a, 2, ""},
    {29496, 0, 152, 3, injury_rating_a, 3, ""},  {29603, 190, 0, 3, injury_rating_a, 2, ""},
    {29624, 0, 78, 3, injury_rating_a, 3, ""},   {29764, 8, 259, 3, injury_rating_a, 2, ""},
    {29838, 0, 145, 3, injury_rating_a, 3, ""},  {29862, 6, 402, 3, injury_rating_a, 2, ""},
    {29939, 147, 0, 3, injury_rating_a, 3, ""},  {30042, 0, 139, 1, none, 0, "Kell S"},
    {30063, 4, 344, 3, injury_rating_a, 2, ""},  {30071, 99, 0, 3, injury_rating_a, 3, ""},
    {30195, 0, 164, 3, injury_rating_a, 2, ""},  {30229, 1, 130, 3, injury_rating_a, 3, "Bramer N"},
    {30229, 0, 6, 2, none, 0, "Bramer N"},       {30229, 1, 124, 2, none, 0, "Bramer N"},
    {30447, 109, 5, 3, injury_rating_a, 3, ""},  {30615, 279, 22, 3, injury_rating_a, 3, ""},
    {30671, 0, 172, 3, injury_rating_a, 2, ""},  {30785, 0, 36, 1, none, 0, "Tuli S"},
    {30983, 0, 195, 3, injury_rating_a, 2, ""},  {30988, 2, 119, 3, injury_rating_a, 2, ""},
    {31631, 196, 0, 1, none, 0, "Orvo G"},       {31676, 24, 334, 3, injury_rating_a, 2, ""},
    {31785, 56, 0, 3, injury_rating_a, 3, ""},   {32447, 0, 64, 3, none, 0, "Kell G"},
    {32447, 0, 43, 2, none, 0, "Kell G"},        {32447, 0, 21, 2, none, 0, "Kell G"},
}};

// The rules of one universal_id: kRules[first, first + count), in trial order.
struct KeyRules {
  std::uint16_t universal_id;
  // An index into kRules. Eight bits are enough while the table has no more than 256 rows;
  // BuildKeyIndex narrows to this type with a cast, which would not complain about a larger index.
  std::uint8_t first;
  std::uint8_t count;
};

// Turns each run of rows with equal universal_id into one entry, so the rows of a key must stand
// together. Rows 0 to 4 (26398, three of 26495, then 26896) give {26398, 0, 1}, {26495, 1, 3} and
// {26896, 4, 1}. The entries inherit the ascending order of kRules, on which the binary search in
// MatchListedKey depends.
constexpr std::array<KeyRules, kCorrectionKeyCount> BuildKeyIndex() {
  std::array<KeyRules, kCorrectionKeyCount> keys{};
  std::size_t key = 0;
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    if (i == 0 || kRules[i].universal_id != kRules[i - 1].universal_id) {
      keys[key++] = {kRules[i].universal_id, static_cast<std::uint8_t>(i), 0};
    }
    // Row 0 has opened an entry before this runs for the first time, so key is at least 1 here.
    ++keys[key - 1].count;
  }
  return keys;
}

// Tests the same condition as BuildKeyIndex, so the result is the number of entries that function
// fills.
constexpr std::size_t CountDistinctKeys() {
  std::size_t keys = 0;
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    if (i == 0 || kRules[i].universal_id != kRules[i - 1].universal_id) ++keys;
  }
  return keys;
}

// Every rule is well formed, the table is sorted by key, a key has one to three rules, and no
// two rules of one key test the same totals and stint type, so at most one rule can match.
constexpr bool TableIsWellFormed() {
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    const CorrectionRule& rule = kRules[i];
    if (rule.stint_type < kStintOnlyTeam || rule.stint_type > kStintCombined) return false;
    // A rule without a rating field must carry the value 0, and a rule with one a value above 0,
    // so the two columns cannot contradict each other.
    if ((rule.rating_field == none) != (rule.rating_value == 0)) return false;
    if (rule.rating_value > 3) return false;
    // The name must be shorter than its field, which leaves room for at least one zero byte after
    // it.
    if (std::string_view(rule.new_first_name).size() >= kFirstNameWidth) return false;
    // A rule has to set a rating, a name or both; a row that did neither would match records
    // without changing them.
    if (rule.rating_field == none && rule.new_first_name[0] == '\0') return false;
    // Equal neighbours pass, since a key may have several rows; only a step down fails.
    if (i > 0 && kRules[i - 1].universal_id > rule.universal_id) return false;
    for (std::size_t j = i + 1; j < kRules.size() && kRules[j].universal_id == rule.universal_id;
         ++j) {
      // The three rows of 26495 are at most 2 apart; a fourth row of one key would be 3 away from
      // the first and fail here.
      if (j - i >= 3) return false;
      if (kRules[j].plate_appearances == rule.plate_appearances &&
          kRules[j].batters_faced == rule.batters_faced &&
          kRules[j].stint_type == rule.stint_type) {
        return false;
      }
    }
  }
  return true;
}

// With fewer keys than the constant says, the index would end in zeroed entries and the binary
// search would no longer run over ascending ids.
static_assert(CountDistinctKeys() == kCorrectionKeyCount);
// A row left out of kRules would be zero-filled at the end instead of being a compile error by
// itself; its universal_id of 0 after 32447 breaks the order tested here.
static_assert(TableIsWellFormed());

constexpr std::array<KeyRules, kCorrectionKeyCount> kKeyIndex = BuildKeyIndex();

// One bit for each universal_id, set for the keys of the table: nearly every player's id is
// listed nowhere, and one look-up turns it away where a search of the keys would take several
// hard-to-predict steps for every record of the file.
constexpr std::size_t kIdWordBits = 64;
using ListedIds = std::array<std::uint64_t, (std::size_t{UINT16_MAX} + 1) / kIdWordBits>;

// The id divided by 64 picks the word and the remainder picks the bit: 26398 is bit 30 of word
// 412, as 412 * 64 + 30 = 26398.
constexpr ListedIds BuildListedIds() {
  ListedIds listed{};
  for (const KeyRules& key : kKeyIndex) {
    // The 1 must be 64 bits wide before the shift, because the bit number goes up to 63.
    listed[key.universal_id / kIdWordBits] |= std::uint64_t{1} << (key.universal_id % kIdWordBits);
  }
  return listed;
}

constexpr ListedIds kListedIds = BuildListedIds();

// Every 16-bit id is a valid index, so no range check is needed: 65535 / 64 is 1023, the last of
// the 1024 words.
constexpr bool IsListed(std::uint16_t universal_id) {
  return (kListedIds[universal_id / kIdWordBits] >> (universal_id % kIdWordBits)) & 1;
}

// The rating byte of a record, const or not.
template <typename Record>
auto* RatingByteOf(Record& record, RatingField field) {
  // Taking the type from the record itself gives a pointer to const for a const record and a
  // writable one otherwise, so one switch serves both RatingByte overloads.
  decltype(&record.injury_rating_a) byte = nullptr;
  switch (field) {
    case injury_rating_a:
      byte = &record.injury_rating_a;
      break;
    case injury_rating_b:
      byte = &record.injury_rating_b;
      break;
    case injury_rating_c:
      byte = &record.injury_rating_c;
      break;
    // The pointer stays null, which ApplyCorrection takes as "no rating to write".
    case none:
      break;
  }
  return byte;
}

}  // namespace

std::uint8_t* RatingByte(PlayerRecord& record, RatingField field) {
  return RatingByteOf(record, field);
}

const std::uint8_t* RatingByte(const PlayerRecord& record, RatingField field) {
  return RatingByteOf(record, field);
}

const char* RatingFieldName(RatingField field) {
  switch (field) {
    case injury_rating_a:
      return "injury_rating_a";
    case injury_rating_b:
      return "injury_rating_b";
    case injury_rating_c:
      return "injury_rating_c";
    case none:
      break;
  }
  return "";
}

// The span views kRules itself, which has static storage, so the span and pointers to its rows
// stay valid for the whole run.
std::span<const CorrectionRule> CorrectionTable() {
  return kRules;
}

namespace {

// The rule of the listed key `universal_id` that matches `record`, or nullptr. Kept out of
// line, so that turning away an unlisted id costs its caller no more than the look-up.
[[gnu::noinline]] const CorrectionRule* MatchListedKey(const PlayerRecord& record,
                                                       std::uint16_t universal_id) {
  const auto key = std::lower_bound(
      kKeyIndex.begin(), kKeyIndex.end(), universal_id,
      [](const KeyRules& entry, std::uint16_t id) { return entry.universal_id < id; });
  // lower_bound gives the first key that is not below the id, which can be a different, larger
  // one. MatchCorrection passes listed ids only, but the test keeps this function correct for the
  // rest.
  if (key == kKeyIndex.end() || key->universal_id != universal_id) return nullptr;

  // Tries the key's rows one by one. A record of 26495 with 289 plate appearances, no batters
  // faced and stint_type 2 fails row 1 (486) and row 2 (197) and matches row 3.
  for (std::size_t i = key->first; i < key->first + key->count; ++i) {
    const CorrectionRule& rule = kRules[i];
    if (plate_appearances(record.batting_line) != rule.plate_appearances) continue;
    if (pitching_stat(record.pitching_line, kPitchBattersFaced) != rule.batters_faced) continue;
    if (record.stint_type != rule.stint_type) continue;
    return &rule;
  }
  return nullptr;
}

}  // namespace

const CorrectionRule* MatchCorrection(const PlayerRecord& record) {
  // Read once and passed on, so the bit test and the key search use the same value.
  const std::uint16_t universal_id = record.universal_id.get();
  return IsListed(universal_id) ? MatchListedKey(record, universal_id) : nullptr;
}

// Writes only the first name and a rating byte, none of the four quantities that MatchCorrection
// tests, so a corrected record still matches its rule and applying it again gives the same bytes.
// The first rule of 30229 does both writes.
void ApplyCorrection(const CorrectionRule& rule, PlayerRecord& record) {
  if (rule.new_first_name[0] != '\0') SetFirstName(record, rule.new_first_name);
  if (std::uint8_t* rating = RatingByte(record, rule.rating_field)) *rating = rule.rating_value;
}

// True means that a rule matched, not that a byte changed: a record that is already corrected
// gives true again.
bool FindCorrection(PlayerRecord& record) {
  const CorrectionRule* rule = MatchCorrection(record);
  if (rule == nullptr) return false;
  ApplyCorrection(*rule, record);
  return true;
}

}  // namespace qrv
