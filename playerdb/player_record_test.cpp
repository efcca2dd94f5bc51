// Field offsets, statistic maps, the plate-appearance total and the first-name setter.
#include "playerdb/player_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace qrv {
namespace {

using Bytes = std::array<std::uint8_t, kPlayerRecordLength>;

// A record whose every byte differs from its neighbours, so a field read at a wrong offset or
// a write outside a field shows.
PlayerRecord PatternedRecord() {
  PlayerRecord record;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  // The cast keeps the low 8 bits, so neighbours differ by 7 modulo 256: byte 36 holds 255 and
  // byte 37 wraps to 6. As 7 is odd, a value comes back only after 256 bytes.
  for (std::size_t i = 0; i < kPlayerRecordLength; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return record;
}

Bytes BytesOf(const PlayerRecord& record) {
  Bytes bytes;
  // The copy is a snapshot: later writes to the record leave it alone, so tests can compare bytes
  // from before and after a call.
  std::memcpy(bytes.data(), &record, bytes.size());
  return bytes;
}

TEST(PlayerRecordTest, NamedFieldsDecodeTheirOwnBytesLittleEndian) {
  PlayerRecord record = PatternedRecord();
  const Bytes raw = BytesOf(record);
  // The shift binds tighter than the OR and the result is an int, so the cast is what gives a
  // signed field its sign. Here bytes 31 and 38 make 31 + 38 * 256 = 9759.
  EXPECT_EQ(record.local_id.get(), static_cast<std::int16_t>(raw[4] | raw[5] << 8));
  EXPECT_EQ(record.universal_id.get(), raw[8] | raw[9] << 8);
  EXPECT_EQ(record.stint_type, raw[20]);
  EXPECT_EQ(record.injury_rating_a, raw[116]);
  EXPECT_EQ(record.injury_rating_b, raw[224]);
  EXPECT_EQ(record.injury_rating_c, raw[344]);

  // -2 is 0xFFFE in 16 bits, so the low byte 0xFE must land at offset 4 and 0xFF at offset 5.
  record.local_id.set(-2);
  record.universal_id.set(0xBEEF);
  const Bytes written = BytesOf(record);
  EXPECT_EQ(written[4], 0xFE);
  EXPECT_EQ(written[5], 0xFF);
  EXPECT_EQ(written[8], 0xEF);
  EXPECT_EQ(written[9], 0xBE);
  EXPECT_EQ(record.local_id.get(), -2);
}

struct StatCase {
  std::int16_t id;
  std::size_t offset;  // in the block
  int width;
};

// The game's batting map, written out independently of the accessor's own table.
constexpr StatCase kBattingMap[] = {
    {0, 23, 1},  {1, 0, 2},   {2, 6, 2},   {3, 8, 1},   {4, 9, 1},   {5, 10, 1},  {6, 2, 2},
    {7, 4, 2},   {8, 11, 1},  {9, 14, 2},  {10, 16, 1}, {11, 12, 2}, {12, 17, 1}, {13, 18, 1},
    {14, 19, 1}, {15, 20, 1}, {16, 21, 1}, {17, 25, 1}, {18, 24, 1}, {19, 22, 1},
};

// The 16-bit pitching items; every other id up to 38 is one byte, in byte order.
bool IsWidePitchingId(std::int16_t id) {
  // Nine two-byte items and thirty one-byte items make 48 bytes, the whole pitching block.
  constexpr std::int16_t kWide[] = {0, 1, 2, 3, 4, 5, 8, 9, 26};
  return std::find(std::begin(kWide), std::end(kWide), id) != std::end(kWide);
}

// Reads an item straight from the block's bytes, without the accessors under test. Batting id 1
// takes bytes 0 and 1, which the pattern fills with 215 and 222: 215 + 222 * 256 = 57047.
std::uint16_t Expected(const std::uint8_t* block, const StatCase& item) {
  return item.width == 2
             ? static_cast<std::uint16_t>(block[item.offset] | block[item.offset + 1] << 8)
             : block[item.offset];
}

TEST(PlayerRecordTest, BattingIdsReadTheGamesByteOrder) {
  const PlayerRecord record = PatternedRecord();
  for (const StatCase& item : kBattingMap) {
    EXPECT_EQ(batting_stat(record.batting_line, item.id), Expected(record.batting_line.bytes, item))
        << "batting id " << item.id;
  }
}

TEST(PlayerRecordTest, PitchingIdsFollowTheBytes) {
  const PlayerRecord record = PatternedRecord();
  // The offset is the sum of the widths before an id: ids 0 to 5 take 12 bytes, so id 6 lies at
  // 12, id 7 at 13 and id 8 at 14.
  std::size_t offset = 0;
  for (std::int16_t id = 0; id < 39; ++id) {
    const StatCase item{id, offset, IsWidePitchingId(id) ? 2 : 1};
    EXPECT_EQ(pitching_stat(record.pitching_line, id), Expected(record.pitching_line.bytes, item))
        << "pitching id " << id;
    offset += item.width;
  }
  // A wrong width in the list of wide ids would make the sum miss the block's end.
  EXPECT_EQ(offset, kPitchingLineLength);
}

TEST(PlayerRecordTest, StatisticSettersWriteOnlyTheirItem) {
  const PlayerRecord original = PatternedRecord();
  // The ends, -1 and 39, lie outside both tables. Ids 20 to 38 exist only for pitching, so there
  // the batting setter must leave its block alone.
  for (std::int16_t id = -1; id <= kPitchingStatCount; ++id) {
    PlayerRecord record = original;
    set_batting_stat(record.batting_line, id, 0xABCD);
    set_pitching_stat(record.pitching_line, id, 0xABCD);
    for (std::int16_t item = 0; item < kBattingStatCount; ++item) {
      // The map's rows stand in id order, so an id serves as its index. A one-byte item keeps only
      // the low byte of 0xABCD, 0xCD.
      const std::uint16_t stored = kBattingMap[item].width == 2 ? 0xABCD : 0xCD;
      EXPECT_EQ(batting_stat(record.batting_line, item),
                item == id ? stored : batting_stat(original.batting_line, item))
          << id << "/" << item;
    }
    for (std::int16_t item = 0; item < kPitchingStatCount; ++item) {
      const std::uint16_t stored = IsWidePitchingId(item) ? 0xABCD : 0xCD;
      EXPECT_EQ(pitching_stat(record.pitching_line, item),
                item == id ? stored : pitching_stat(original.pitching_line, item))
          << id << "/" << item;
    }
    // Nothing outside the two blocks changes, and an id outside the tables writes nothing.
    const Bytes before = BytesOf(original), after = BytesOf(record);
    const bool listed = id >= 0 && id < kPitchingStatCount;
    for (std::size_t i = 0; i < kPlayerRecordLength; ++i) {
      // Bytes inside the blocks are skipped for a listed id because the two loops above have
      // checked every item there, and the items fill both blocks without gaps.
      const bool in_blocks = (i >= 396 && i < 422) || (i >= 458 && i < 506);
      if (!listed || !in_blocks) {
        ASSERT_EQ(after[i], before[i]) << id << " byte " << i;
      }
    }
  }
}

TEST(PlayerRecordTest, IdsOutsideTheTablesGiveZero) {
  const PlayerRecord record = PatternedRecord();
  // 20 is the first id past the batting table, and the negative ids catch a range check that tests
  // only the upper end.
  for (std::int16_t id : {20, 21, 32767, -1, -32768}) {
    EXPECT_EQ(batting_stat(record.batting_line, id), 0) << id;
  }
  for (std::int16_t id : {39, 40, 32767, -1, -32768}) {
    EXPECT_EQ(pitching_stat(record.pitching_line, id), 0) << id;
  }
}

TEST(PlayerRecordTest, EightBitItemsWidenWithoutSign) {
  PlayerRecord record{};
  std::memset(&record.batting_line, 0xFF, sizeof(record.batting_line));
  std::memset(&record.pitching_line, 0xFF, sizeof(record.pitching_line));
  // Sign extension would turn the byte 0xFF into 65535 instead of 255.
  EXPECT_EQ(batting_stat(record.batting_line, kBatGames), 255);
  EXPECT_EQ(batting_stat(record.batting_line, kBatAtBats), 65535);
  EXPECT_EQ(pitching_stat(record.pitching_line, 38), 255);
}

// Builds a line from the six terms of the total. The offsets used below, 0, 11, 14, 20, 21 and 25,
// are those of ids 1, 8, 9, 15, 16 and 17 in kBattingMap.
BattingLine Batting(std::uint16_t at_bats, std::uint8_t hit_by_pitch, std::uint16_t walks,
                    std::uint8_t sacrifice_bunts, std::uint8_t sacrifice_flies,
                    std::uint8_t interference) {
  BattingLine line{};
  std::memset(line.bytes, 0xAA, sizeof(line.bytes));  // terms that do not count are noise
  EncodeU16(line.bytes + 0, at_bats);
  line.bytes[11] = hit_by_pitch;
  EncodeU16(line.bytes + 14, walks);
  line.bytes[20] = sacrifice_bunts;
  line.bytes[21] = sacrifice_flies;
  line.bytes[25] = interference;
  return line;
}

TEST(PlayerRecordTest, PlateAppearancesSumsSixTermsAndWraps) {
  struct Case {
    BattingLine line;
    std::uint16_t expected;
  } cases[] = {
      {Batting(0, 0, 0, 0, 0, 0), 0},
      {Batting(400, 5, 60, 3, 4, 1), 473},
      {Batting(65535, 0, 1, 0, 0, 0), 0},
      {Batting(65535, 255, 65535, 255, 255, 255), static_cast<std::uint16_t>(65535 * 2 + 255 * 4)},
  };
  // The third case adds up to 65536 and wraps to 0; the last adds up to 132090, of which the low
  // 16 bits are 1018.
  for (const Case& c : cases) EXPECT_EQ(plate_appearances(c.line), c.expected);
}

TEST(PlayerRecordTest, SetFirstNameStaysInsideItsField) {
  struct Case {
    const char* text;
    std::string stored;
  } cases[] = {
      {"", ""},
      {"Ann", "Ann"},
      {"Abcdefghijklm", "Abcdefghijklm"},          // 13 characters: whole, then one NUL
      {"Abcdefghijklmn", "Abcdefghijklm"},         // 14: cut to 13
      {"Abcdefghijklmnopqrstu", "Abcdefghijklm"},  // longer still
  };
  for (const Case& c : cases) {
    PlayerRecord record = PatternedRecord();
    std::memset(record.first_name, 'x', kFirstNameWidth);  // a longer old name
    const Bytes before = BytesOf(record);
    SetFirstName(record, c.text);
    const Bytes after = BytesOf(record);
    for (std::size_t i = 0; i < kPlayerRecordLength; ++i) {
      // Bytes 22 to 35 are the name field itself, checked separately below.
      if (i >= 22 && i < 36) continue;
      ASSERT_EQ(after[i], before[i]) << "byte " << i << " for '" << c.text << "'";
    }
    for (std::size_t i = 0; i < kFirstNameWidth; ++i) {
      // Past the stored text every byte must be NUL: after "Ann", bytes 3 to 13 may not keep an
      // old 'x'.
      const char want = i < c.stored.size() ? c.stored[i] : '\0';
      EXPECT_EQ(record.first_name[i], want) << "name byte " << i << " for '" << c.text << "'";
    }
  }
}

TEST(PlayerRecordTest, CopyFieldTextOfWidthOneHoldsOnlyTheNul) {
  char field[3] = {'a', 'b', 'c'};
  // Width 1 leaves room for width - 1 = 0 characters. The letters on either side show a write
  // outside the field.
  CopyFieldText(field + 1, "xyz", 1);
  EXPECT_EQ(field[0], 'a');
  EXPECT_EQ(field[1], '\0');
  EXPECT_EQ(field[2], 'c');
}

TEST(PlayerRecordTest, DisplayNameIsBoundedToSixteenBytes) {
  PlayerRecord record = PatternedRecord();
  // The literal has 17 characters, so the copy drops the last one and fills the field. A read that
  // ran past the field would pick up byte 68, which the pattern sets to 223.
  std::memcpy(record.display_name, "Zeno Abramowitzki", kDisplayNameWidth);  // no NUL inside
  EXPECT_EQ(display_name_text(record), "Zeno Abramowitzk");
  // The shorter text is followed by 11 NULs, so the view must now end at the first NUL, not at the
  // field's width.
  CopyFieldText(record.display_name, "Al Bo", kDisplayNameWidth);
  EXPECT_EQ(display_name_text(record), "Al Bo");
}

}  // namespace
}  // namespace qrv
