// PlayerFile over our keyed-file engine: real files walked in key order, rewritten whole, and
// opened in the mode asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "locations/game_settings.h"
#include "platform/installed.h"
#include "platform/testing/recording_messages.h"
#include "platform/testing/temp_folder.h"
#include "playerdb/player_file.h"
#include "playerdb/testing/engine_player_file.h"
#include "playerdb/testing/player_file_checks.h"

namespace qrv {
namespace {

constexpr int kSlot = 0;

class PlayerFileEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenDatabaseLibrary(), 1);
    settings.location_slots[kSlot] = folder.folder();
  }
  void TearDown() override { EXPECT_EQ(CloseDatabaseLibrary(), 1); }

  testing::TempFolder folder;
  testing::RecordingMessages messages;
  ScopedUse<Messages> use_messages{messages};
  GameSettings settings;
};

TEST_F(PlayerFileEngineTest, RewriteCarriesEveryByteOfTheRecord) {
  // Loaded in descending order; keys from -40 to 58, both signs.
  std::vector<PlayerRecord> records = testing::MakeRecords(50, 58, -2, 1);
  ASSERT_EQ(testing::WritePlayerFile(folder.folder(), records), kIsamOk);
  const std::vector<PlayerRecord> sorted = testing::SortedByKey(records);
  testing::ExpectSameBytes(testing::ReadAllRecords(settings, kSlot), sorted);

  const std::vector<PlayerRecord> expected = testing::RewriteEveryOtherRecord(settings, kSlot);
  testing::ExpectSameBytes(testing::ReadAllRecords(settings, kSlot), expected);
  // Only the ratings of the rewritten records changed.
  std::vector<PlayerRecord> unchanged = expected;
  for (std::size_t i = 0; i < unchanged.size(); i += 2) {
    unchanged[i].injury_rating_a = sorted[i].injury_rating_a;
    unchanged[i].injury_rating_b = sorted[i].injury_rating_b;
    unchanged[i].injury_rating_c = sorted[i].injury_rating_c;
  }
  testing::ExpectSameBytes(unchanged, sorted);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PlayerFileEngineTest, EmptyFileEndsTheWalkAtOnce) {
  ASSERT_EQ(testing::WritePlayerFile(folder.folder(), {}), kIsamOk);
  EXPECT_TRUE(testing::ReadAllRecords(settings, kSlot).empty());
}

TEST_F(PlayerFileEngineTest, MissingFileIsRefusedAsMissingAndNothingIsCreated) {
  PlayerFile file;
  EXPECT_EQ(file.Open(settings, PlayerFile::Access::kExclusive, kSlot), 0);
  EXPECT_EQ(file.last_refusal, kLibraryFileMissing);
  EXPECT_EQ(file.Close(), kFileNotOpen);
  EXPECT_TRUE(std::filesystem::is_empty(folder.folder()));
}

// The mode fields reach the library: readers share the file, an exclusive open is refused
// while a reader holds it, and a reader cannot rewrite.
TEST_F(PlayerFileEngineTest, ModesDecideWhoSharesTheFile) {
  std::vector<PlayerRecord> records = testing::MakeRecords(3, 1, 1, 2);
  ASSERT_EQ(testing::WritePlayerFile(folder.folder(), records), kIsamOk);

  PlayerFile reader;
  ASSERT_EQ(reader.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  PlayerFile second_reader;
  EXPECT_EQ(second_reader.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  EXPECT_EQ(second_reader.Close(), kFileOk);

  PlayerFile writer;
  EXPECT_EQ(writer.Open(settings, PlayerFile::Access::kExclusive, kSlot), 0);
  EXPECT_EQ(writer.last_refusal, kLibraryFileInUse);

  PlayerRecord buffer{};
  ASSERT_EQ(reader.First(kPlayerIndexKey, buffer), kFileOk);
  buffer.injury_rating_a = static_cast<std::uint8_t>(~buffer.injury_rating_a);
  EXPECT_EQ(reader.Rewrite(buffer), kFileRewriteFailed);
  EXPECT_EQ(reader.Close(), kFileOk);
  EXPECT_EQ(reader.Rewrite(buffer), kFileRewriteFailed);  // closed: file number -1

  testing::ExpectSameBytes(testing::ReadAllRecords(settings, kSlot), records);
}

}  // namespace
}  // namespace qrv
