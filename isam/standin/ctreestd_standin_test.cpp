// The stand-in ctreestd.dll of each calling convention, loaded through the ctreestd.dll
// binding from the working folder: real player files walked and rewritten.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "locations/game_settings.h"
#include "platform/installed.h"
#include "platform/testing/child_process.h"
#include "platform/testing/recording_messages.h"
#include "platform/testing/temp_folder.h"
#include "playerdb/player_file.h"
#include "playerdb/testing/engine_player_file.h"
#include "playerdb/testing/player_file_checks.h"

namespace qrv {
namespace {

// The one location slot the tests use; SetUp points it at the temporary folder, so opens must pass
// this same number to reach the files written there.
constexpr int kSlot = 4;

// The parameter names a folder beneath the test program's own. SetUp makes it the working folder
// before starting the library, because that decides which build is loaded.
class CtreestdStandinTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(MAX_PATH, previous_folder_);
    const std::string standin = TestProgramFolder() + GetParam();
    ASSERT_TRUE(SetCurrentDirectoryA(standin.c_str())) << standin;
    ASSERT_EQ(OpenDatabaseLibrary(), 1);
    ASSERT_NE(GetModuleHandleA("ctreestd.dll"), nullptr);
    settings.location_slots[kSlot] = folder.folder();
  }
  void TearDown() override {
    EXPECT_EQ(CloseDatabaseLibrary(), 1);
    // Windows hands back an already loaded module of the same name, so a library left loaded here
    // would also serve the next parameter's tests.
    EXPECT_EQ(GetModuleHandleA("ctreestd.dll"), nullptr);
    SetCurrentDirectoryA(previous_folder_);
  }

  char previous_folder_[MAX_PATH];
  testing::TempFolder folder;
  testing::RecordingMessages messages;
  // Declared after messages, which it refers to, so it is destroyed first.
  ScopedUse<Messages> use_messages{messages};
  GameSettings settings;
};

TEST_P(CtreestdStandinTest, WalksAndRewritesARealPlayerFile) {
  const std::vector<PlayerRecord> records = testing::MakeRecords(200, 100, -1, 3);
  ASSERT_EQ(testing::WritePlayerFile(folder.folder(), records), kIsamOk);
  const std::vector<PlayerRecord> sorted = testing::SortedByKey(records);
  testing::ExpectSameBytes(testing::ReadAllRecords(settings, kSlot), sorted);

  // What the rewrites must leave, from the records written rather than from what the walk
  // read: every other one in key order with the ratings that RewriteEveryOtherRecord sets.
  std::vector<PlayerRecord> rewritten = sorted;
  // Indexes 0, 2, 4 and so on change; the odd ones stay as written, so a rewrite that hit a
  // neighbour would show up.
  for (std::size_t i = 0; i < rewritten.size(); i += 2) {
    // The complement is computed as an int, and the cast keeps its low eight bits: 3 becomes 252.
    rewritten[i].injury_rating_a = static_cast<std::uint8_t>(~rewritten[i].injury_rating_a);
    rewritten[i].injury_rating_b = 1;
    rewritten[i].injury_rating_c = 2;
  }
  testing::ExpectSameBytes(testing::RewriteEveryOtherRecord(settings, kSlot), rewritten);
  // Walks the file again, so the new ratings must be in the stored records too.
  testing::ExpectSameBytes(testing::ReadAllRecords(settings, kSlot), rewritten);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_P(CtreestdStandinTest, RefusalsComeBackAsTheirCodes) {
  PlayerFile missing;
  EXPECT_EQ(missing.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 0);
  EXPECT_EQ(missing.last_refusal, kLibraryFileMissing);  // the engine's code, through the DLL

  ASSERT_EQ(testing::WritePlayerFile(folder.folder(), {}), kIsamOk);
  PlayerFile reader;
  ASSERT_EQ(reader.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  PlayerRecord buffer{};
  EXPECT_EQ(reader.First(kPlayerIndexKey, buffer), kFileNoMoreRecords);
  EXPECT_EQ(reader.Rewrite(buffer), kFileRewriteFailed);
  PlayerFile writer;
  EXPECT_EQ(writer.Open(settings, PlayerFile::Access::kExclusive, kSlot),
            0);  // a reader holds the file
  EXPECT_EQ(reader.Close(), kFileOk);
  EXPECT_EQ(reader.Close(), kFileNotOpen);
}

INSTANTIATE_TEST_SUITE_P(BothConventions, CtreestdStandinTest,
                         ::testing::Values("stdcall", "cdecl"));

}  // namespace
}  // namespace qrv
