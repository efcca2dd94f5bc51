// The built-in correction table and the test of one player record against it.
#pragma once

#include <cstdint>
#include <span>

#include "playerdb/player_record.h"

namespace qrv {

// The rating byte that a rule sets.
enum class RatingField : std::uint8_t { none, injury_rating_a, injury_rating_b, injury_rating_c };

// One row of the table. A record matches when its universal_id, plate appearances, batters
// faced and stint_type all equal the rule's; the rule then stores rating_value into
// rating_field (unless none) and replaces the first name (unless new_first_name is empty).
struct CorrectionRule {
  std::uint16_t universal_id;
  std::uint16_t plate_appearances;
  std::uint16_t batters_faced;
  std::uint8_t stint_type;
  RatingField rating_field;
  std::uint8_t rating_value;
  const char* new_first_name;  // at most 13 characters; "" leaves the name alone
};

inline constexpr std::size_t kCorrectionRuleCount = 72;
inline constexpr std::size_t kCorrectionKeyCount = 60;

// The byte of `record` that `field` names; nullptr for RatingField::none.
std::uint8_t* RatingByte(PlayerRecord& record, RatingField field);
const std::uint8_t* RatingByte(const PlayerRecord& record, RatingField field);

// The field's name as the record spells it ("injury_rating_a"); "" for RatingField::none.
const char* RatingFieldName(RatingField field);

// The 72 rules, sorted by universal_id; the rules of one key stand in their trial order.
std::span<const CorrectionRule> CorrectionTable();

// The rule that matches `record`, or nullptr. Totals are computed only for listed keys.
const CorrectionRule* MatchCorrection(const PlayerRecord& record);

// Applies a rule's changes to `record`; the old values are never looked at.
void ApplyCorrection(const CorrectionRule& rule, PlayerRecord& record);

// Tests `record` against the table. On a match the record carries the rule's changes, in
// memory only, and the result is true; otherwise the record is unchanged and the result false.
// Keeps no state, does no input or output and allocates nothing.
bool FindCorrection(PlayerRecord& record);

}  // namespace qrv
