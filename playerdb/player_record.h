// The game's player record as far as the corrections read or write it, and its accessors.
//
// A record is 664 bytes, little-endian, with its fields at fixed offsets and no alignment
// between them. Every byte not named here belongs to the game and is carried unchanged.
//
//   OFFSET  SIZE  FIELD             MEANING
//        0     4  (opaque)
//        4     2  local_id          signed; key of the player file's only index
//        6     2  (opaque)
//        8     2  universal_id      unsigned; the same for every record of one player
//       10    10  (opaque)
//       20     1  stint_type        1 one-team season, 2 one team's share, 3 combined record
//       21     1  (opaque)
//       22    14  first_name        NUL-filled text
//       36    16  (opaque)
//       52    16  display_name      NUL-filled text, not necessarily NUL-terminated
//       68    48  (opaque)
//      116     1  injury_rating_a   set for combined records
//      117   107  (opaque)
//      224     1  injury_rating_b   set for one-team shares
//      225   119  (opaque)
//      344     1  injury_rating_c   set for one-team shares
//      345    51  (opaque)
//      396    26  batting_line      BattingLine
//      422    36  (opaque)
//      458    48  pitching_line     PitchingLine
//      506   158  (opaque)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "base/little_endian.h"

namespace qrv {

inline constexpr std::size_t kPlayerRecordLength = 664;
inline constexpr std::size_t kFirstNameWidth = 14;
inline constexpr std::size_t kDisplayNameWidth = 16;
inline constexpr std::size_t kBattingLineLength = 26;
inline constexpr std::size_t kPitchingLineLength = 48;

// stint_type values.
inline constexpr std::uint8_t kStintOnlyTeam = 1;
inline constexpr std::uint8_t kStintTeamShare = 2;
inline constexpr std::uint8_t kStintCombined = 3;

// The season's batting counts, read in place by the game's statistic ids (batting_stat).
struct BattingLine {
  std::uint8_t bytes[kBattingLineLength];
};

// The season's pitching counts, read in place by the game's statistic ids (pitching_stat).
struct PitchingLine {
  std::uint8_t bytes[kPitchingLineLength];
};

struct PlayerRecord {
  std::uint8_t opaque_0[4];
  LeInt16 local_id;
  std::uint8_t opaque_6[2];
  LeUint16 universal_id;
  std::uint8_t opaque_10[10];
  std::uint8_t stint_type;
  std::uint8_t opaque_21[1];
  char first_name[kFirstNameWidth];
  std::uint8_t opaque_36[16];
  char display_name[kDisplayNameWidth];
  std::uint8_t opaque_68[48];
  std::uint8_t injury_rating_a;
  std::uint8_t opaque_117[107];
  std::uint8_t injury_rating_b;
  std::uint8_t opaque_225[119];
  std::uint8_t injury_rating_c;
  std::uint8_t opaque_345[51];
  BattingLine batting_line;
  std::uint8_t opaque_422[36];
  PitchingLine pitching_line;
  std::uint8_t opaque_506[158];
};

static_assert(sizeof(PlayerRecord) == kPlayerRecordLength);
static_assert(alignof(PlayerRecord) == 1);
static_assert(std::is_trivially_copyable_v<PlayerRecord>);
static_assert(std::is_standard_layout_v<PlayerRecord>);
static_assert(offsetof(PlayerRecord, local_id) == 4);
static_assert(offsetof(PlayerRecord, universal_id) == 8);
static_assert(offsetof(PlayerRecord, stint_type) == 20);
static_assert(offsetof(PlayerRecord, first_name) == 22);
static_assert(offsetof(PlayerRecord, display_name) == 52);
static_assert(offsetof(PlayerRecord, injury_rating_a) == 116);
static_assert(offsetof(PlayerRecord, injury_rating_b) == 224);
static_assert(offsetof(PlayerRecord, injury_rating_c) == 344);
static_assert(offsetof(PlayerRecord, batting_line) == 396);
static_assert(offsetof(PlayerRecord, pitching_line) == 458);

// Where local_id, the key of the player file's only index, lies in a record.
inline constexpr std::size_t kLocalIdOffset = offsetof(PlayerRecord, local_id);
inline constexpr std::size_t kLocalIdWidth = sizeof(PlayerRecord::local_id);

// Batting statistic ids; the game's code for each in the comment.
enum BattingStatId : std::int16_t {
  kBatGames = 0,                  // G
  kBatAtBats = 1,                 // AB
  kBatHits = 2,                   // H
  kBatDoubles = 3,                // 2B
  kBatTriples = 4,                // 3B
  kBatHomeRuns = 5,               // HR
  kBatRuns = 6,                   // R
  kBatRunsBattedIn = 7,           // RBI
  kBatHitByPitch = 8,             // HBP
  kBatWalks = 9,                  // BB
  kBatIntentionalWalks = 10,      // IBB
  kBatStrikeouts = 11,            // K
  kBatStolenBases = 12,           // SB
  kBatCaughtStealing = 13,        // CS
  kBatGameWinningRbi = 14,        // GW
  kBatSacrificeBunts = 15,        // SH
  kBatSacrificeFlies = 16,        // SF
  kBatCatcherInterference = 17,   // CI
  kBatStarts = 18,                // GS
  kBatGroundIntoDoublePlay = 19,  // GDP
  kBattingStatCount = 20,
};

// Pitching statistic ids, which follow the block's bytes; the game's code for each in the
// comment (item 1 has none).
enum PitchingStatId : std::int16_t {
  kPitchBattersFaced = 0,             // BF
  kPitchUnnamed = 1,                  // (none)
  kPitchAtBats = 2,                   // AB
  kPitchHits = 3,                     // H
  kPitchStrikeouts = 4,               // K
  kPitchWalks = 5,                    // BB
  kPitchIntentionalWalks = 6,         // IBB
  kPitchHitByPitch = 7,               // HBP
  kPitchRuns = 8,                     // R
  kPitchEarnedRuns = 9,               // ER
  kPitchDoubles = 10,                 // 2B
  kPitchTriples = 11,                 // 3B
  kPitchHomeRuns = 12,                // HR
  kPitchWildPitches = 13,             // WP
  kPitchBalks = 14,                   // BK
  kPitchSacrificeHits = 15,           // SH
  kPitchSacrificeFlies = 16,          // SF
  kPitchCatcherInterference = 17,     // CI
  kPitchGroundIntoDoublePlay = 18,    // GDP
  kPitchWins = 19,                    // W
  kPitchLosses = 20,                  // L
  kPitchSaves = 21,                   // S
  kPitchSaveOpportunities = 22,       // SVO
  kPitchBlownSaves = 23,              // BS
  kPitchHolds = 24,                   // HLD
  kPitchQualityStarts = 25,           // QS
  kPitchRunSupport = 26,              // RS
  kPitchInheritedRunners = 27,        // IR
  kPitchInheritedRunnersScored = 28,  // IRS
  kPitchRunnersLeft = 29,             // RL
  kPitchRunnersLeftScored = 30,       // RLS
  kPitchShutouts = 31,                // SHO
  kPitchCompleteGames = 32,           // CG
  kPitchGames = 33,                   // G
  kPitchGamesFinished = 34,           // GF
  kPitchStarts = 35,                  // GS
  kPitchStolenBases = 36,             // SB
  kPitchCaughtStealing = 37,          // CS
  kPitchPickoffs = 38,                // PO
  kPitchingStatCount = 39,
};

// Item `id` of the batting table: a 16-bit item as stored, an 8-bit item widened with zero
// bits; 0 for any id outside 0 to 19.
std::uint16_t batting_stat(const BattingLine& line, std::int16_t id);

// Item `id` of the pitching table, by the same rules; 0 for any id outside 0 to 38.
std::uint16_t pitching_stat(const PitchingLine& line, std::int16_t id);

// Stores `value` as item `id` of the batting or pitching table: a 16-bit item whole, an 8-bit
// item as its low byte; an id outside the table writes nothing. For the tools that make
// player records; the utility itself never writes statistics.
void set_batting_stat(BattingLine& line, std::int16_t id, std::uint16_t value);
void set_pitching_stat(PitchingLine& line, std::int16_t id, std::uint16_t value);

// AB + HBP + BB + SH + SF + CI, kept to its low 16 bits: the game's "Plate appearances".
std::uint16_t plate_appearances(const BattingLine& line);

// Writes `text` (up to its NUL) into a NUL-filled field of `width` bytes (at least 1): the
// whole text and NULs to the end when it is shorter than the field, otherwise its first
// width - 1 characters and one NUL. No byte outside the field is written.
void CopyFieldText(char* field, const char* text, std::size_t width);

// Replaces the record's first name through CopyFieldText; nothing else in the record changes.
void SetFirstName(PlayerRecord& record, const char* text);

// The text of a NUL-filled field: up to its first NUL, or the whole field when it has none.
std::string_view FieldText(const char* field, std::size_t width);

// The record's display name, bounded to its 16 bytes.
inline std::string_view display_name_text(const PlayerRecord& record) {
  return FieldText(record.display_name, kDisplayNameWidth);
}

// The record's first name, bounded to its 14 bytes.
inline std::string_view first_name_text(const PlayerRecord& record) {
  return FieldText(record.first_name, kFirstNameWidth);
}

}  // namespace qrv
