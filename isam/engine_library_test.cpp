// The engine behind the database-library seam: bracketing by Start and End, file numbers,
// the modes of data_mode, the codes 0 and 101, and End closing every file, also after any
// file-layer failure.
#include <gtest/gtest.h>

#include "isam/engine_library.h"
#include "isam/isam_build.h"
#include "isam/isam_file.h"
#include "isam/testing/engine_library_over.h"
#include "isam/testing/isam_fixtures.h"
#include "platform/database_library.h"
#include "platform/testing/faulty_file_layer.h"

namespace qrv {
namespace {

using testing::Concatenated;
using testing::NewImage;
using testing::OldImage;
using Bytes = std::vector<std::uint8_t>;

// A player-file definition as the player-file layer builds it.
struct Definition {
  KeySegment segment{4, 2, kSegmentModeSignedInteger};
  IndexDefinition index{2, 0, 0, 0, 0, 1, &segment, {}};
  FileDefinition file{nullptr, kNoFileNumber, 664, 4096, 0, 1, 4096, 0, &index, {}, kNoFileNumber};
  std::string path;

  Definition(const std::string& base, std::int16_t mode) : path(base) {
    file.file_name = path.data();
    file.data_mode = file.index_mode = mode;
  }
};

class EngineLibraryTest : public ::testing::Test {
 protected:
  DatabaseLibrary& library_ = EngineDatabaseLibrary();
  testing::TempFolder folder_;

  std::string MakeFile(const std::string& name, const std::vector<std::int16_t>& keys) {
    const std::string base = folder_.File(name);
    EXPECT_EQ(CreateIsamFile(PlatformFileLayer(), base, testing::kSampleLayout), kIsamOk);
    const Bytes records = Concatenated(keys, false);
    EXPECT_EQ(LoadIsamRecords(PlatformFileLayer(), base, testing::kSampleLayout, records.data(),
                              records.size()),
              kIsamOk);
    return base;
  }
  std::int16_t Start() { return library_.Start(6, 24, 4, 6, 161, nullptr, nullptr, nullptr); }
  void TearDown() override { library_.End(); }
};

TEST_F(EngineLibraryTest, EveryCallOutsideStartAndEndIsRefused) {
  Definition d(MakeFile("a", {1}), kOpenReadOnly);
  Bytes record(664);
  EXPECT_EQ(library_.End(), kIsamNotStarted);
  EXPECT_EQ(library_.OpenFile(d.file), kIsamNotStarted);
  EXPECT_EQ(d.file.open_file_number, kNoFileNumber);
  EXPECT_EQ(library_.FirstRecord(1, record.data()), kIsamNotStarted);
  ASSERT_EQ(Start(), kIsamOk);
  EXPECT_EQ(Start(), kIsamAlreadyStarted);
  ASSERT_EQ(library_.OpenFile(d.file), kIsamOk);
  ASSERT_EQ(library_.End(), kIsamOk);  // closes the file still open
  EXPECT_EQ(library_.NextRecord(1, record.data()), kIsamNotStarted);
  EXPECT_EQ(library_.CloseFile(d.file), kIsamNotStarted);
  ASSERT_EQ(Start(), kIsamOk);  // and released its lock
  Definition exclusive(d.path, kOpenExclusive);
  EXPECT_EQ(library_.OpenFile(exclusive.file), kIsamOk);
}

TEST_F(EngineLibraryTest, FilesAreNumberedInPairsAndWalkedByTheirIndexNumber) {
  Definition reader(MakeFile("a", {20, -5, 7}), kOpenReadOnly);
  Definition writer(MakeFile("b", {3}), kOpenExclusive);
  ASSERT_EQ(Start(), kIsamOk);
  ASSERT_EQ(library_.OpenFile(reader.file), kIsamOk);
  ASSERT_EQ(library_.OpenFile(writer.file), kIsamOk);
  EXPECT_EQ(reader.file.open_file_number, 0);
  EXPECT_EQ(writer.file.open_file_number, 2);

  Bytes record(664);
  std::vector<Bytes> walked;
  for (std::int16_t e = library_.FirstRecord(1, record.data()); e == kLibrarySuccess;
       e = library_.NextRecord(1, record.data())) {
    walked.push_back(record);
  }
  EXPECT_EQ(walked, (std::vector<Bytes>{OldImage(-5), OldImage(7), OldImage(20)}));
  EXPECT_EQ(library_.NextRecord(1, record.data()), kLibraryNoMoreRecords);
  EXPECT_EQ(library_.FirstRecord(0, record.data()), kIsamNoSuchFile);  // a data file number
  EXPECT_EQ(library_.FirstRecord(2, record.data()), kIsamNoSuchFile);
  EXPECT_EQ(library_.RewriteRecord(0, NewImage(20).data()), kIsamReadOnlyFile);

  ASSERT_EQ(library_.FirstRecord(3, record.data()), kLibrarySuccess);
  Bytes changed = NewImage(3);
  EXPECT_EQ(library_.RewriteRecord(2, changed.data()), kLibrarySuccess);
  EXPECT_EQ(library_.FirstRecord(3, record.data()), kLibrarySuccess);
  EXPECT_EQ(record, changed);

  // Opening the read-only file for writing as well is refused; closing frees its numbers.
  Definition second(reader.path, kOpenExclusive);
  EXPECT_EQ(library_.OpenFile(second.file), kIsamOpenConflict);
  EXPECT_EQ(second.file.open_file_number, kNoFileNumber);
  ASSERT_EQ(library_.CloseFile(reader.file), kIsamOk);
  EXPECT_EQ(reader.file.open_file_number, 0);  // the caller resets it, not the library
  EXPECT_EQ(library_.CloseFile(reader.file), kIsamNoSuchFile);
  ASSERT_EQ(library_.OpenFile(second.file), kIsamOk);
  EXPECT_EQ(second.file.open_file_number, 0);
}

TEST_F(EngineLibraryTest, AMissingFileOrAnUnhonourableDefinitionIsRefused) {
  ASSERT_EQ(Start(), kIsamOk);
  Definition missing(folder_.File("none"), kOpenReadOnly);
  EXPECT_EQ(library_.OpenFile(missing.file), kIsamNotFound);
  EXPECT_EQ(missing.file.open_file_number, kNoFileNumber);
  Definition nameless("", kOpenReadOnly);  // what the player file leaves for a name too long
  EXPECT_EQ(library_.OpenFile(nameless.file), kIsamBadPath);
  EXPECT_EQ(nameless.file.open_file_number, kNoFileNumber);
  Definition wide(MakeFile("a", {1}), kOpenReadOnly);
  wide.segment.segment_mode = 0;
  EXPECT_EQ(library_.OpenFile(wide.file), kIsamBadDefinition);
  Definition longer(wide.path, kOpenReadOnly);
  longer.file.record_length = 700;
  EXPECT_EQ(library_.OpenFile(longer.file), kIsamRecordLengthMismatch);
}

// A data file longer than its header's record count makes it is not the file the header
// describes, whatever the bytes after its last record are: both modes refuse it with
// kIsamTruncated before anything is written.
TEST_F(EngineLibraryTest, ADataFileLongerThanItsHeaderSaysIsRefused) {
  const std::string base = MakeFile("a", {20, -5, 7});
  const Bytes sound = testing::FileBytes(base + ".dat");
  const Bytes index = testing::FileBytes(base + ".idx");
  const std::size_t stride = isam_format::RecordStride(testing::kSampleLayout);
  const struct {
    const char* what;
    Bytes tail;
  } cases[] = {
      {"one byte more", Bytes(1, 0)},
      {"the last record again, checksum and all", Bytes(sound.end() - stride, sound.end())},
      {"a zeroed extent", Bytes(4096, 0)},
  };
  ASSERT_EQ(Start(), kIsamOk);
  for (const auto& c : cases) {
    Bytes longer = sound;
    longer.insert(longer.end(), c.tail.begin(), c.tail.end());
    testing::WriteFileBytes(base + ".dat", longer);
    for (const std::int16_t mode : {kOpenReadOnly, kOpenExclusive}) {
      Definition d(base, mode);
      EXPECT_EQ(library_.OpenFile(d.file), kIsamTruncated) << c.what << ", mode " << mode;
      EXPECT_EQ(d.file.open_file_number, kNoFileNumber) << c.what;
      EXPECT_EQ(testing::FileBytes(base + ".dat"), longer) << c.what;
      EXPECT_EQ(testing::FileBytes(base + ".idx"), index) << c.what;
    }
  }
}

// A library over a layer that fails each call in turn: a reader and a writer opened, walked and
// rewritten, then End without CloseFile. After End every handle is closed and every view
// unmapped, whichever call failed (and when none did).
TEST_F(EngineLibraryTest, EndLeavesNothingOpenAfterAnyFileLayerFailure) {
  Definition reader(MakeFile("a", {20, -5, 7}), kOpenReadOnly);
  Definition writer(MakeFile("b", {3, 4}), kOpenExclusive);
  const testing::SavedFiles written = testing::SaveFiles(writer.path);
  Bytes record(664);
  long failures = 0;
  for (long n = 1;; ++n) {
    testing::RestoreFiles(writer.path, written);
    FaultyFileLayer faulty(PlatformFileLayer(), n);
    {
      const std::unique_ptr<DatabaseLibrary> library = testing::NewEngineDatabaseLibrary(faulty);
      ASSERT_EQ(library->Start(6, 24, 4, 6, 161, nullptr, nullptr, nullptr), kIsamOk);
      library->OpenFile(reader.file);
      library->OpenFile(writer.file);
      for (std::int16_t e = library->FirstRecord(1, record.data()); e == kLibrarySuccess;
           e = library->NextRecord(1, record.data())) {
      }
      if (library->FirstRecord(3, record.data()) == kLibrarySuccess) {
        library->RewriteRecord(2, NewImage(3).data());
      }
      library->End();
      EXPECT_EQ(faulty.Leaks(), "") << "failing call " << n;
      reader.file.open_file_number = writer.file.open_file_number = kNoFileNumber;
    }
    if (!faulty.faulted()) break;
    ++failures;
  }
  EXPECT_GT(failures, 20);
  EXPECT_NE(testing::FileBytes(writer.path + ".dat"), written.data);  // the last run rewrote
}

}  // namespace
}  // namespace qrv
