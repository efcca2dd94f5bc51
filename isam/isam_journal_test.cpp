// The rollback journal as the next open finds it: the complete entries that an interrupted
// open left are rolled back however the journal ends after them.
#include "isam/isam_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "isam/isam_build.h"
#include "isam/isam_file.h"
#include "isam/testing/isam_fixtures.h"

namespace qrv {
namespace {

using testing::kSampleLayout;
using Bytes = std::vector<std::uint8_t>;

// The journal grows by one write of an entry and the zeros of the entries after it, and a
// crash may keep any part of that write: the journal then ends part way into the zeros, its
// length no multiple of an entry's. Every complete entry before them still rolls back, in an
// exclusive open and in a read-only one, and the journal goes.
TEST(IsamJournalTest, CompleteEntriesRollBackWhereverTheZerosAfterThemEnd) {
  FileLayer& files = PlatformFileLayer();
  testing::TempFolder folder;
  const std::string base = folder.File("qrvplyr");
  const std::vector<std::int16_t> keys = testing::SampleKeys(2);
  const Bytes records = testing::Concatenated(keys, false);
  ASSERT_EQ(CreateIsamFile(files, base, kSampleLayout), kIsamOk);
  ASSERT_EQ(LoadIsamRecords(files, base, kSampleLayout, records.data(), records.size()), kIsamOk);
  const testing::SavedFiles sound = testing::SaveFiles(base);

  // Both records rewritten in place, their complete entries kept, then the zeros of the room
  // the first entry's write made for more.
  ASSERT_TRUE(testing::LeaveInterruptedRewrites(files, base));
  const testing::SavedFiles interrupted = testing::SaveFiles(base);
  ASSERT_NE(interrupted.data, sound.data);
  const std::size_t entry = isam_format::JournalEntryLength(kSampleLayout);
  const std::size_t complete = keys.size() * entry;
  ASSERT_GE(interrupted.journal.size(), complete + entry);
  ASSERT_TRUE(std::all_of(interrupted.journal.begin() + complete, interrupted.journal.end(),
                          [](std::uint8_t byte) { return byte == 0; }));

  for (const std::size_t zeros : {std::size_t{0}, std::size_t{1}, entry / 2, entry - 1, entry + 7,
                                  interrupted.journal.size() - complete}) {
    for (const bool read_only : {false, true}) {
      const std::string what = std::to_string(zeros) + " bytes of zeros after the entries" +
                               (read_only ? ", read-only" : ", exclusive");
      testing::SavedFiles crashed = interrupted;
      crashed.journal.resize(complete + zeros);
      testing::RestoreFiles(base, crashed);

      std::unique_ptr<IsamFile> file;
      ASSERT_EQ(IsamFile::Open(files, base, kSampleLayout,
                               read_only ? IsamAccess::kReadOnly : IsamAccess::kExclusive, &file),
                kIsamOk)
          << what;
      EXPECT_EQ(file->Close(), kIsamOk) << what;
      EXPECT_EQ(testing::FileBytes(isam_format::DataPath(base)), sound.data) << what;
      EXPECT_EQ(testing::FileBytes(isam_format::IndexPath(base)), sound.index) << what;
      EXPECT_TRUE(testing::FileBytes(isam_format::JournalPath(base)).empty()) << what;
    }
  }
}

}  // namespace
}  // namespace qrv
