// Statistics accessors and the bounded text setter of the player record.
#include "playerdb/player_record.h"

#include <cstring>

namespace qrv {
namespace {

// Where one statistic sits in its block.
struct StatItem {
  std::uint8_t offset;
  std::uint8_t width;  // 1 or 2 bytes
};

// Batting ids do not follow the order of the bytes: the block reads AB, R, RBI, H, 2B, 3B,
// HR, HBP, K, BB, IBB, SB, CS, GW, SH, SF, GDP, G, GS, CI.
constexpr StatItem kBattingItems[kBattingStatCount] = {
    {23, 1},  // 0  G
    {0, 2},   // 1  AB
    {6, 2},   // 2  H
    {8, 1},   // 3  2B
    {9, 1},   // 4  3B
    {10, 1},  // 5  HR
    {2, 2},   // 6  R
    {4, 2},   // 7  RBI
    {11, 1},  // 8  HBP
    {14, 2},  // 9  BB
    {16, 1},  // 10 IBB
    {12, 2},  // 11 K
    {17, 1},  // 12 SB
    {18, 1},  // 13 CS
    {19, 1},  // 14 GW
    {20, 1},  // 15 SH
    {21, 1},  // 16 SF
    {25, 1},  // 17 CI
    {24, 1},  // 18 GS
    {22, 1},  // 19 GDP
};

// Pitching ids follow the order of the bytes.
constexpr StatItem kPitchingItems[kPitchingStatCount] = {
    {0, 2},  {2, 2},  {4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 1}, {13, 1},  // BF .. HBP
    {14, 2}, {16, 2}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1},  // R .. SH
    {24, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1},  // SF .. BS
    {32, 1}, {33, 1}, {34, 2}, {36, 1}, {37, 1}, {38, 1}, {39, 1}, {40, 1},  // HLD .. SHO
    {41, 1}, {42, 1}, {43, 1}, {44, 1}, {45, 1}, {46, 1}, {47, 1},           // CG .. PO
};

template <std::size_t kItems, std::size_t kBlock>
constexpr bool ItemsFitBlock(const StatItem (&items)[kItems]) {
  for (const StatItem& item : items) {
    if ((item.width != 1 && item.width != 2) || item.offset + item.width > kBlock) return false;
  }
  return true;
}
static_assert(ItemsFitBlock<kBattingStatCount, kBattingLineLength>(kBattingItems));
static_assert(ItemsFitBlock<kPitchingStatCount, kPitchingLineLength>(kPitchingItems));

std::uint16_t ReadItem(const std::uint8_t* block, StatItem item) {
  const std::uint8_t* at = block + item.offset;
  return item.width == 2 ? DecodeU16(at) : at[0];
}

void WriteItem(std::uint8_t* block, StatItem item, std::uint16_t value) {
  std::uint8_t* at = block + item.offset;
  if (item.width == 2) {
    EncodeU16(at, value);
  } else {
    at[0] = static_cast<std::uint8_t>(value);
  }
}

}  // namespace

std::uint16_t batting_stat(const BattingLine& line, std::int16_t id) {
  if (id < 0 || id >= kBattingStatCount) return 0;
  return ReadItem(line.bytes, kBattingItems[id]);
}

std::uint16_t pitching_stat(const PitchingLine& line, std::int16_t id) {
  if (id < 0 || id >= kPitchingStatCount) return 0;
  return ReadItem(line.bytes, kPitchingItems[id]);
}

void set_batting_stat(BattingLine& line, std::int16_t id, std::uint16_t value) {
  if (id < 0 || id >= kBattingStatCount) return;
  WriteItem(line.bytes, kBattingItems[id], value);
}

void set_pitching_stat(PitchingLine& line, std::int16_t id, std::uint16_t value) {
  if (id < 0 || id >= kPitchingStatCount) return;
  WriteItem(line.bytes, kPitchingItems[id], value);
}

std::uint16_t plate_appearances(const BattingLine& line) {
  constexpr std::int16_t kTerms[] = {kBatAtBats,         kBatHitByPitch,
                                     kBatWalks,          kBatSacrificeBunts,
                                     kBatSacrificeFlies, kBatCatcherInterference};
  unsigned sum = 0;
  for (std::int16_t id : kTerms) sum += batting_stat(line, id);
  return static_cast<std::uint16_t>(sum);
}

void CopyFieldText(char* field, const char* text, std::size_t width) {
  const std::size_t length = strnlen(text, width);
  if (length < width) {
    std::memcpy(field, text, length);
    std::memset(field + length, 0, width - length);
  } else {
    std::memcpy(field, text, width - 1);
    field[width - 1] = '\0';
  }
}

void SetFirstName(PlayerRecord& record, const char* text) {
  CopyFieldText(record.first_name, text, kFirstNameWidth);
}

std::string_view FieldText(const char* field, std::size_t width) {
  return std::string_view(field, strnlen(field, width));
}

}  // namespace qrv
