// The engine: key order, rewrites, loading, the open-time checks, open modes across handles
// and processes, every file-layer failure (each record old or new, and nothing left open), and
// crashes at every point of a run of rewrites and at random moments of a longer one.
#include "isam/isam_file.h"
#include "base/crc32.h"
#include "isam/engine_library.h"
#include "isam/isam_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>

#include "isam/testing/isam_fixtures.h"
#include "platform/testing/child_process.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/recording_file_layer.h"

namespace qrv {
namespace {

using testing::Concatenated;
using testing::FileBytes;
using testing::MiddleImage;
using testing::NewImage;
using testing::OldImage;
using testing::SampleKeys;
using testing::TempFolder;
using testing::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kLength = 664;
constexpr std::size_t kStride = kLength + 4;  // each stored record is followed by its checksum

class IsamFileTest : public ::testing::Test {
 protected:
  FileLayer& files_ = PlatformFileLayer();
  TempFolder folder_;
  std::string base_ = folder_.File("qrvplyr");

  void MakeFile(const std::vector<std::int16_t>& keys) {
    ASSERT_EQ(CreateIsamFile(files_, base_, testing::kSampleLayout), kIsamOk);
    const Bytes records = Concatenated(keys, false);
    ASSERT_EQ(
        LoadIsamRecords(files_, base_, testing::kSampleLayout, records.data(), records.size()),
        kIsamOk);
  }

  // The file of {7, 3} as *old_pair, then, with *more ({-1, 5}) loaded into it, as *new_pair:
  // the two pairs a load moves between. The file holds the new pair afterwards.
  void MakeOldAndNewPairs(testing::SavedFiles* old_pair, testing::SavedFiles* new_pair,
                          Bytes* more) {
    MakeFile({7, 3});
    *old_pair = testing::SaveFiles(base_);
    *more = Concatenated({-1, 5}, false);
    ASSERT_EQ(LoadIsamRecords(files_, base_, testing::kSampleLayout, more->data(), more->size()),
              kIsamOk);
    *new_pair = testing::SaveFiles(base_);
  }

  IsamError OpenFile(bool read_only, std::unique_ptr<IsamFile>* file) {
    return IsamFile::Open(files_, base_, testing::kSampleLayout,
                          read_only ? IsamAccess::kReadOnly : IsamAccess::kExclusive, file);
  }

  // Every record in key order, through a read-only open of the platform layer.
  std::vector<Bytes> Records() {
    std::unique_ptr<IsamFile> file;
    EXPECT_EQ(OpenFile(true, &file), kIsamOk);
    std::vector<Bytes> records;
    if (file == nullptr) return records;
    Bytes record(kLength);
    for (IsamError e = file->First(record.data()); e == kIsamOk; e = file->Next(record.data())) {
      records.push_back(record);
    }
    return records;
  }
};

std::int16_t KeyOf(const Bytes& record) {
  return static_cast<std::int16_t>(RecordKey(testing::kSampleLayout, record.data()));
}

TEST_F(IsamFileTest, WalksInAscendingSignedKeyOrderWithWholeRecords) {
  MakeFile({5, -3, 32767, -32768, 0, 100});
  const std::vector<std::int16_t> expected = {-32768, -3, 0, 5, 100, 32767};
  const auto records = Records();
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(records[i], OldImage(expected[i]));

  std::unique_ptr<IsamFile> file;
  ASSERT_EQ(OpenFile(true, &file), kIsamOk);
  Bytes record(kLength);
  EXPECT_EQ(file->Next(record.data()), kIsamNoCurrentRecord);  // never First
  for (IsamError e = file->First(record.data()); e == kIsamOk; e = file->Next(record.data())) {
  }
  EXPECT_EQ(file->Next(record.data()), kIsamNoMoreRecords);  // and again after the end
  EXPECT_EQ(file->Close(), kIsamOk);
}

TEST_F(IsamFileTest, EmptyFileHasNoRecords) {
  MakeFile({});
  std::unique_ptr<IsamFile> file;
  ASSERT_EQ(OpenFile(false, &file), kIsamOk);
  Bytes record(kLength, 0xEE);
  EXPECT_EQ(file->First(record.data()), kIsamNoMoreRecords);
  EXPECT_EQ(file->Next(record.data()), kIsamNoMoreRecords);
  EXPECT_EQ(file->RewriteCurrent(record.data()), kIsamNoCurrentRecord);
  EXPECT_EQ(file->Close(), kIsamOk);
}

TEST_F(IsamFileTest, RewriteReplacesTheCurrentRecordWholeAndTheWalkGoesOn) {
  MakeFile({30, 10, 20, 40});
  std::unique_ptr<IsamFile> file;
  ASSERT_EQ(OpenFile(false, &file), kIsamOk);
  Bytes record(kLength);
  ASSERT_EQ(file->First(record.data()), kIsamOk);
  ASSERT_EQ(file->Next(record.data()), kIsamOk);
  ASSERT_EQ(KeyOf(record), 20);
  ASSERT_EQ(file->RewriteCurrent(NewImage(20).data()), kIsamOk);
  ASSERT_EQ(file->Next(record.data()), kIsamOk);
  EXPECT_EQ(record, OldImage(30));
  ASSERT_EQ(file->Close(), kIsamOk);

  const auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], OldImage(10));
  EXPECT_EQ(records[1], NewImage(20));
  EXPECT_EQ(records[2], OldImage(30));
  EXPECT_EQ(records[3], OldImage(40));
  EXPECT_FALSE(std::filesystem::exists(base_ + ".jnl"));
}

TEST_F(IsamFileTest, ARewriteToTheStoredBytesWritesNothing) {
  MakeFile({1, 2});
  const Bytes data = FileBytes(base_ + ".dat");
  auto calls = [&](bool rewrite) {
    FaultyFileLayer counting(files_, 0);
    std::unique_ptr<IsamFile> file;
    EXPECT_EQ(
        IsamFile::Open(counting, base_, testing::kSampleLayout, IsamAccess::kExclusive, &file),
        kIsamOk);
    Bytes record(kLength);
    EXPECT_EQ(file->First(record.data()), kIsamOk);
    if (rewrite) {
      EXPECT_EQ(file->RewriteCurrent(record.data()), kIsamOk);
    }
    EXPECT_EQ(file->Close(), kIsamOk);
    return counting.calls();
  };
  // One call more than opening and closing: the stored record is read, and that is all (no
  // journal, no write, no sync).
  EXPECT_EQ(calls(true), calls(false) + 1);
  EXPECT_EQ(FileBytes(base_ + ".dat"), data);
}

TEST_F(IsamFileTest, RefusedRewritesChangeNothing) {
  MakeFile({1, 2});
  const Bytes data = FileBytes(base_ + ".dat");
  Bytes other_key = NewImage(1);
  EncodeU16(&other_key[4], 2);
  Bytes record(kLength);
  {
    std::unique_ptr<IsamFile> file;
    ASSERT_EQ(OpenFile(false, &file), kIsamOk);
    EXPECT_EQ(file->RewriteCurrent(NewImage(1).data()), kIsamNoCurrentRecord);
    ASSERT_EQ(file->First(record.data()), kIsamOk);
    EXPECT_EQ(file->RewriteCurrent(other_key.data()), kIsamKeyChanged);
    ASSERT_EQ(file->Next(record.data()), kIsamOk);
    ASSERT_EQ(file->Next(record.data()), kIsamNoMoreRecords);
    EXPECT_EQ(file->RewriteCurrent(NewImage(2).data()), kIsamNoCurrentRecord);
  }
  {
    std::unique_ptr<IsamFile> file;
    ASSERT_EQ(OpenFile(true, &file), kIsamOk);
    ASSERT_EQ(file->First(record.data()), kIsamOk);
    EXPECT_EQ(file->RewriteCurrent(NewImage(1).data()), kIsamReadOnlyFile);
  }
  EXPECT_EQ(FileBytes(base_ + ".dat"), data);
}

// The in-place write of a rewrite fails, and so does putting the old image back: the record
// may be torn, and only the journal holds its old image. Every later rewrite of that open is
// refused, Close keeps the journal, and the next open rolls back to the exact old bytes.
TEST_F(IsamFileTest, AFailedPutBackKeepsTheJournalAndTheNextOpenRollsBack) {
  // The call number of the in-place write, from a clean run on a file made the same way.
  long in_place = 0;
  {
    MakeFile({1, 2, 3});
    RecordingFileLayer recording(files_);
    std::unique_ptr<IsamFile> file;
    ASSERT_EQ(
        IsamFile::Open(recording, base_, testing::kSampleLayout, IsamAccess::kExclusive, &file),
        kIsamOk);
    Bytes record(kLength);
    ASSERT_EQ(file->First(record.data()), kIsamOk);
    ASSERT_EQ(file->RewriteCurrent(NewImage(1).data()), kIsamOk);
    for (std::size_t i = 0; i < recording.calls().size() && in_place == 0; ++i) {
      const RecordingFileLayer::Call& call = recording.calls()[i];
      if (call.op == RecordingFileLayer::Op::kWriteAt && call.path == base_ + ".dat") {
        in_place = static_cast<long>(i) + 1;
      }
    }
    ASSERT_GT(in_place, 0);
    EXPECT_EQ(file->Close(), kIsamOk);
    for (const char* extension : {".dat", ".idx", ".jnl"})
      std::filesystem::remove(base_ + extension);
  }
  MakeFile({1, 2, 3});
  const Bytes data = FileBytes(base_ + ".dat");

  // The in-place write takes effect whole but reports a failure; the put-back, the very next
  // call, writes half the old image and fails: the record is left half old, half new.
  FaultyFileLayer put_back_fails(files_, in_place + 1, FaultyFileLayer::Fault::kFail);
  FaultyFileLayer faulty(put_back_fails, in_place, FaultyFileLayer::Fault::kFailAfter);
  {
    std::unique_ptr<IsamFile> file;
    ASSERT_EQ(IsamFile::Open(faulty, base_, testing::kSampleLayout, IsamAccess::kExclusive, &file),
              kIsamOk);
    Bytes record(kLength);
    ASSERT_EQ(file->First(record.data()), kIsamOk);
    EXPECT_EQ(file->RewriteCurrent(NewImage(1).data()), kIsamIoError);
    EXPECT_TRUE(put_back_fails.faulted());  // the put-back was tried
    EXPECT_NE(FileBytes(base_ + ".dat"), data);
    ASSERT_EQ(file->Next(record.data()), kIsamOk);
    EXPECT_EQ(file->RewriteCurrent(NewImage(2).data()), kIsamIoError);
    EXPECT_EQ(file->RewriteCurrent(record.data()), kIsamIoError);
    static_cast<void>(file->Close());  // what counts is what the next open finds
    EXPECT_EQ(faulty.Leaks(), "");
  }
  EXPECT_NE(FileBytes(base_ + ".dat"), data);
  ASSERT_TRUE(std::filesystem::exists(base_ + ".jnl"));
  EXPECT_GT(std::filesystem::file_size(base_ + ".jnl"), 0u);

  const std::vector<Bytes> records = Records();
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i], OldImage(static_cast<std::int16_t>(i + 1))) << i;
  }
  EXPECT_EQ(FileBytes(base_ + ".dat"), data);
}

TEST_F(IsamFileTest, LoadAddsAllOrNothing) {
  MakeFile({7, 3});
  const Bytes data = FileBytes(base_ + ".dat");
  const Bytes index = FileBytes(base_ + ".idx");
  Bytes partial = Concatenated({9}, false);
  partial.pop_back();
  const struct {
    const char* what;
    Bytes input;
    IsamError error;
  } cases[] = {
      {"partial record", partial, kIsamPartialRecord},
      {"key twice in the input", Concatenated({9, 11, 9}, false), kIsamDuplicateKey},
      {"key already in the file", Concatenated({9, 3}, false), kIsamDuplicateKey},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        LoadIsamRecords(files_, base_, testing::kSampleLayout, c.input.data(), c.input.size()),
        c.error)
        << c.what;
    EXPECT_EQ(FileBytes(base_ + ".dat"), data) << c.what;
    EXPECT_EQ(FileBytes(base_ + ".idx"), index) << c.what;
    EXPECT_FALSE(std::filesystem::exists(isam_format::LoadDataPath(base_))) << c.what;
  }
  const Bytes more = Concatenated({-1, 5}, false);
  ASSERT_EQ(LoadIsamRecords(files_, base_, testing::kSampleLayout, more.data(), more.size()),
            kIsamOk);
  const auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], OldImage(-1));
  EXPECT_EQ(records[3], OldImage(7));
}

// The pair that stands at `base` and what stands beside it: "old" or "new" when its folder
// holds that pair and nothing else, byte for byte (the new pair but for the stamp that each
// load draws, one stamp in both files); else what is there instead.
std::string WhichPair(const std::string& base, const testing::SavedFiles& old_pair,
                      const testing::SavedFiles& new_pair) {
  const std::filesystem::path path(base);
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name != path.filename().string() + ".dat" && name != path.filename().string() + ".idx")
      names += " " + name;
  }
  if (!names.empty()) return "beside the pair:" + names;
  const testing::SavedFiles now = testing::SaveFiles(base);
  if (now.data == old_pair.data && now.index == old_pair.index) return "old";
  const auto unstamped = [](Bytes bytes, std::size_t stamp_offset) {
    for (const std::size_t at : {stamp_offset, isam_format::kHeaderCrcOffset}) {
      if (bytes.size() >= at + 4) std::fill_n(bytes.begin() + at, 4, 0);
    }
    return bytes;
  };
  if (now.data.size() >= isam_format::kHeaderLength &&
      now.index.size() >= isam_format::kHeaderLength &&
      DecodeU32(&now.data[isam_format::kDataStampOffset]) ==
          DecodeU32(&now.index[isam_format::kIndexStampOffset]) &&
      unstamped(now.data, isam_format::kDataStampOffset) ==
          unstamped(new_pair.data, isam_format::kDataStampOffset) &&
      unstamped(now.index, isam_format::kIndexStampOffset) ==
          unstamped(new_pair.index, isam_format::kIndexStampOffset)) {
    return "new";
  }
  return "neither the old pair nor the new one";
}

::testing::AssertionResult OldOrNew(const std::string& which) {
  if (which == "old" || which == "new") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << which;
}

// Each call of a load fails in turn: once, once after taking effect (a rename made though
// refused), and from then on as after a lost disk. Once the next load has run (one of no
// records), the old pair or the new one stands, byte for byte, with nothing beside it. A load
// that says kIsamOk leaves the new pair at once, and one whose call failed once leaves the old
// pair or the new one at once too, as the demo's writer, which removes only the pair, needs.
TEST_F(IsamFileTest, EveryFailureOfALoadLeavesTheOldPairOrTheNewOneByTheNextLoad) {
  testing::SavedFiles old_pair, new_pair;
  Bytes more;
  MakeOldAndNewPairs(&old_pair, &new_pair, &more);
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* what;
    FaultPlan::Mode mode;
    FaultyFileLayer::Fault fault;
    bool whole_at_once;  // the old pair or the new one stands as the failed load returns
  } cases[] = {
      {"failing once", FaultPlan::Mode::kOnce, FaultyFileLayer::Fault::kFail, true},
      {"failing once after taking effect", FaultPlan::Mode::kOnce,
       FaultyFileLayer::Fault::kFailAfter, false},
      {"failing from then on", FaultPlan::Mode::kPersistent, FaultyFileLayer::Fault::kFail, false},
  };
  for (const auto& c : cases) {
    long positions = 0;
    for (long n = 1;; ++n) {
      const std::string at = std::string(c.what) + ", call " + std::to_string(n);
      testing::RestoreFiles(base_, old_pair);
      std::filesystem::remove(isam_format::LoadDataPath(base_));
      std::filesystem::remove(isam_format::LoadIndexPath(base_));
      FaultPlan plan(n, c.mode);
      FaultyFileLayer faulty(files_, plan, c.fault);
      const IsamError error =
          LoadIsamRecords(faulty, base_, testing::kSampleLayout, more.data(), more.size());
      EXPECT_EQ(faulty.Leaks(), "") << at;
      if (!faulty.faulted()) {
        EXPECT_EQ(error, kIsamOk) << at;
        EXPECT_EQ(WhichPair(base_, old_pair, new_pair), "new") << at;
        break;
      }
      ++positions;
      if (error == kIsamOk) {
        EXPECT_EQ(WhichPair(base_, old_pair, new_pair), "new") << at;
      } else if (c.whole_at_once) {
        EXPECT_TRUE(OldOrNew(WhichPair(base_, old_pair, new_pair))) << at;
      }
      ASSERT_EQ(LoadIsamRecords(files_, base_, testing::kSampleLayout, more.data(), 0), kIsamOk)
          << at;
      EXPECT_TRUE(OldOrNew(WhichPair(base_, old_pair, new_pair))) << at;
    }
    EXPECT_GT(positions, 20) << c.what;  // the open, the writes, the syncs, the renames
  }
}

// What a crash may leave of a load, the renames of a power loss kept in any subset (neither,
// either or both, as neither was synced yet), or its new pair half written: every open refuses
// a mixed pair, and the next load finishes it, or removes the new pair's files from beside the
// old pair.
TEST_F(IsamFileTest, TheNextLoadFinishesOrClearsWhatACrashLeftOfALoad) {
  testing::SavedFiles old_pair, new_pair;
  Bytes more;
  MakeOldAndNewPairs(&old_pair, &new_pair, &more);
  ASSERT_FALSE(HasFatalFailure());
  const Bytes half(new_pair.data.begin(), new_pair.data.begin() + new_pair.data.size() / 2);
  const struct {
    const char* what;
    const Bytes &data, &index;          // BASE.dat, BASE.idx
    const Bytes *new_data, *new_index;  // the load's files under their new names, or none
    IsamError verify;                   // what an open says before the next load
    const char* after;                  // the pair after the next load
  } cases[] = {
      {"neither rename", old_pair.data, old_pair.index, &new_pair.data, &new_pair.index, kIsamOk,
       "old"},
      {"the new pair half written", old_pair.data, old_pair.index, &half, nullptr, kIsamOk, "old"},
      {"the index's rename", old_pair.data, new_pair.index, &new_pair.data, nullptr, kIsamNotAPair,
       "new"},
      {"the data file's rename", new_pair.data, old_pair.index, nullptr, &new_pair.index,
       kIsamNotAPair, "new"},
      {"both renames", new_pair.data, new_pair.index, nullptr, nullptr, kIsamOk, "new"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(base_ + ".dat", c.data);
    WriteFileBytes(base_ + ".idx", c.index);
    std::filesystem::remove(isam_format::LoadDataPath(base_));
    std::filesystem::remove(isam_format::LoadIndexPath(base_));
    if (c.new_data) WriteFileBytes(isam_format::LoadDataPath(base_), *c.new_data);
    if (c.new_index) WriteFileBytes(isam_format::LoadIndexPath(base_), *c.new_index);
    EXPECT_EQ(VerifyIsamFile(files_, base_, testing::kSampleLayout, nullptr), c.verify) << c.what;
    ASSERT_EQ(LoadIsamRecords(files_, base_, testing::kSampleLayout, more.data(), 0), kIsamOk)
        << c.what;
    EXPECT_EQ(WhichPair(base_, old_pair, new_pair), c.after) << c.what;
  }
}

TEST_F(IsamFileTest, CreateRefusesAnExistingFile) {
  MakeFile({1});
  const Bytes data = FileBytes(base_ + ".dat");
  EXPECT_EQ(CreateIsamFile(files_, base_, testing::kSampleLayout), kIsamExists);
  EXPECT_EQ(FileBytes(base_ + ".dat"), data);
  std::filesystem::remove(base_ + ".dat");  // only the index is left: still refused
  EXPECT_EQ(CreateIsamFile(files_, base_, testing::kSampleLayout), kIsamExists);
  EXPECT_FALSE(std::filesystem::exists(base_ + ".dat"));
}

// An empty base path would name ".dat" and ".idx" in the working folder: every entry refuses
// it before the file layer is called at all.
TEST_F(IsamFileTest, AnEmptyBasePathIsRefusedBeforeAnyFileIsNamed) {
  FaultyFileLayer counting(files_, 0);
  std::unique_ptr<IsamFile> file;
  EXPECT_EQ(IsamFile::Open(counting, "", testing::kSampleLayout, IsamAccess::kReadOnly, &file),
            kIsamBadPath);
  EXPECT_EQ(IsamFile::Open(counting, "", testing::kSampleLayout, IsamAccess::kExclusive, &file),
            kIsamBadPath);
  EXPECT_EQ(CreateIsamFile(counting, "", testing::kSampleLayout), kIsamBadPath);
  EXPECT_EQ(counting.calls(), 0);
  EXPECT_EQ(file, nullptr);
}

// ---- damaged and foreign files ----

void SetU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  EncodeU32(&bytes[offset], value);
}
void SetU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  EncodeU16(&bytes[offset], value);
}
void FixHeaderCrc(Bytes& bytes) {
  SetU32(bytes, 60, Crc32(bytes.data(), 60));
}

// A journal entry of `base`'s own layout whose CRCs hold.
Bytes JournalEntry(std::uint32_t slot, std::uint32_t stamp, const Bytes& image) {
  Bytes entry(32, 0);
  std::memcpy(entry.data(), "QRVISAMJ", 8);
  SetU16(entry, 8, kIsamFormatVersion);
  SetU16(entry, 10, kLength);
  SetU32(entry, 12, slot);
  SetU32(entry, 16, stamp);
  SetU32(entry, 20, Crc32(image.data(), image.size()));
  SetU32(entry, 24, Crc32(entry.data(), 24));
  entry.insert(entry.end(), image.begin(), image.end());
  return entry;
}

TEST_F(IsamFileTest, DamagedAndForeignFilesAreRefusedWithTheirOwnErrorAndLeftUnchanged) {
  // Four records loaded in key order 10, 20, 30, 40: slot i holds key 10 * (i + 1).
  struct Files {
    Bytes dat, idx, jnl;
  };
  const struct {
    const char* what;
    std::function<void(Files&)> damage;
    IsamError error;
  } cases[] = {
      {"foreign data file", [](Files& f) { f.dat.assign(f.dat.size(), 'x'); }, kIsamNotOurFile},
      {"empty data file", [](Files& f) { f.dat.clear(); }, kIsamNotOurFile},
      {"foreign index", [](Files& f) { std::memcpy(f.idx.data(), "QRVISAMD", 8); },
       kIsamNotOurFile},
      {"data format version 2", [](Files& f) { SetU16(f.dat, 8, 2), FixHeaderCrc(f.dat); },
       kIsamWrongVersion},
      {"index format version 2", [](Files& f) { SetU16(f.idx, 8, 2), FixHeaderCrc(f.idx); },
       kIsamWrongVersion},
      {"data header bit flipped", [](Files& f) { f.dat[17] ^= 1; }, kIsamBadHeader},
      {"header cut short", [](Files& f) { f.idx.resize(40); }, kIsamBadHeader},
      {"record length 600", [](Files& f) { SetU16(f.dat, 12, 600), FixHeaderCrc(f.dat); },
       kIsamRecordLengthMismatch},
      {"index keyed at offset 6", [](Files& f) { SetU16(f.idx, 12, 6), FixHeaderCrc(f.idx); },
       kIsamKeyMismatch},
      {"index of another file", [](Files& f) { SetU32(f.idx, 28, 12345), FixHeaderCrc(f.idx); },
       kIsamNotAPair},
      {"counts differ",
       [](Files& f) { SetU32(f.idx, 20, 3), FixHeaderCrc(f.idx), f.idx.resize(f.idx.size() - 12); },
       kIsamNotAPair},
      {"data truncated", [](Files& f) { f.dat.resize(f.dat.size() - 10); }, kIsamTruncated},
      {"index one byte long", [](Files& f) { f.idx.push_back(0); }, kIsamTruncated},
      {"slot out of range", [](Files& f) { SetU32(f.idx, 64 + 12 + 8, 4); }, kIsamIndexOutOfRange},
      {"slot used twice", [](Files& f) { SetU32(f.idx, 64 + 12 + 8, 0); }, kIsamIndexOutOfRange},
      {"keys out of order",
       [](Files& f) {
         std::swap_ranges(f.idx.begin() + 64, f.idx.begin() + 76, f.idx.begin() + 76);
       },
       kIsamIndexUnsorted},
      {"key twice", [](Files& f) { SetU32(f.idx, 64 + 12, 10); }, kIsamIndexDuplicate},
      {"journal of another file",
       [](Files& f) { f.jnl = JournalEntry(1, DecodeU32(&f.dat[20]) + 1, OldImage(20)); },
       kIsamBadJournal},
      {"journal with another key",
       [](Files& f) { f.jnl = JournalEntry(1, DecodeU32(&f.dat[20]), OldImage(30)); },
       kIsamBadJournal},
      {"journal of another record length",
       [](Files& f) {
         f.jnl = JournalEntry(1, DecodeU32(&f.dat[20]), OldImage(20));
         SetU16(f.jnl, 10, kLength - 1);
         SetU32(f.jnl, 24, Crc32(f.jnl.data(), 24));
       },
       kIsamBadJournal},
      {"journal of the slot past the last",
       [](Files& f) { f.jnl = JournalEntry(4, DecodeU32(&f.dat[20]), OldImage(10)); },
       kIsamBadJournal},
  };
  MakeFile({40, 10, 30, 20});
  const Files sound{FileBytes(base_ + ".dat"), FileBytes(base_ + ".idx"), {}};
  for (const auto& c : cases) {
    Files damaged = sound;
    c.damage(damaged);
    for (const bool read_only : {true, false}) {
      WriteFileBytes(base_ + ".dat", damaged.dat);
      WriteFileBytes(base_ + ".idx", damaged.idx);
      std::filesystem::remove(base_ + ".jnl");
      if (!damaged.jnl.empty()) WriteFileBytes(base_ + ".jnl", damaged.jnl);
      std::unique_ptr<IsamFile> file;
      FaultyFileLayer counting(files_, 0);
      EXPECT_EQ(IsamFile::Open(counting, base_, testing::kSampleLayout,
                               read_only ? IsamAccess::kReadOnly : IsamAccess::kExclusive, &file),
                c.error)
          << c.what << (read_only ? " (read-only)" : "");
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(counting.Leaks(), "") << c.what;
      EXPECT_EQ(FileBytes(base_ + ".dat"), damaged.dat) << c.what;
      EXPECT_EQ(FileBytes(base_ + ".idx"), damaged.idx) << c.what;
      EXPECT_EQ(FileBytes(base_ + ".jnl"), damaged.jnl) << c.what;
    }
  }
  std::filesystem::remove(base_ + ".idx");
  std::unique_ptr<IsamFile> file;
  EXPECT_EQ(OpenFile(true, &file), kIsamNotFound);
}

TEST_F(IsamFileTest, ADamagedRecordIsRefusedByTheExclusiveOpenAndByAWalkThatReachesIt) {
  MakeFile({10, 20, 30});
  const Bytes sound = FileBytes(base_ + ".dat");
  const struct {
    const char* what;
    std::size_t byte;  // in the second record
    std::uint8_t flip;
    IsamError error;
  } cases[] = {
      {"one bit of the opaque bytes", 100, 0x10, kIsamRecordDamaged},
      {"the key bytes", 4, 0x01, kIsamIndexDataDisagree},
      {"its stored checksum", kLength + 2, 0x80, kIsamRecordDamaged},
  };
  for (const auto& c : cases) {
    Bytes damaged = sound;
    damaged[64 + kStride + c.byte] ^= c.flip;
    WriteFileBytes(base_ + ".dat", damaged);
    std::unique_ptr<IsamFile> file;
    FaultyFileLayer counting(files_, 0);
    EXPECT_EQ(
        IsamFile::Open(counting, base_, testing::kSampleLayout, IsamAccess::kExclusive, &file),
        c.error)
        << c.what;
    EXPECT_EQ(VerifyIsamFile(counting, base_, testing::kSampleLayout, nullptr), c.error) << c.what;
    // Reading writes nothing, so a reader finds the damage when it reaches the record.
    ASSERT_EQ(IsamFile::Open(counting, base_, testing::kSampleLayout, IsamAccess::kReadOnly, &file),
              kIsamOk)
        << c.what;
    Bytes record(kLength);
    EXPECT_EQ(file->First(record.data()), kIsamOk) << c.what;
    EXPECT_EQ(file->Next(record.data()), c.error) << c.what;
    file.reset();
    EXPECT_EQ(counting.Leaks(), "") << c.what;
    EXPECT_EQ(FileBytes(base_ + ".dat"), damaged) << c.what;
  }
}

TEST(LayoutFromDefinitionTest, RefusesWhatTheEngineCannotHonour) {
  struct Definition {
    KeySegment segment{4, 2, kSegmentModeSignedInteger};
    IndexDefinition index{2, 0, 0, 0, 0, 1, nullptr, {}};
    FileDefinition file{nullptr, -1, 664, 4096, 0, 1, 4096, 0, nullptr, {}, -1};
  };
  const struct {
    const char* what;
    std::function<void(Definition&)> change;
    IsamError error;
  } cases[] = {
      {"the player file", [](Definition&) {}, kIsamOk},
      {"two indexes", [](Definition& d) { d.file.index_count = 2; }, kIsamBadDefinition},
      {"two segments", [](Definition& d) { d.index.segment_count = 2; }, kIsamBadDefinition},
      {"another segment mode", [](Definition& d) { d.segment.segment_mode = 4; },
       kIsamBadDefinition},
      {"duplicate keys", [](Definition& d) { d.index.duplicates = 1; }, kIsamBadDefinition},
      {"three-byte key", [](Definition& d) { d.segment.segment_length = d.index.key_length = 3; },
       kIsamBadDefinition},
      {"key length not the segment's", [](Definition& d) { d.index.key_length = 4; },
       kIsamBadDefinition},
      {"key past the record", [](Definition& d) { d.segment.segment_offset = 663; },
       kIsamBadDefinition},
      {"record length 0", [](Definition& d) { d.file.record_length = 0; }, kIsamBadDefinition},
  };
  for (const auto& c : cases) {
    Definition d;
    c.change(d);
    d.index.segments = &d.segment;
    d.file.indexes = &d.index;
    RecordLayout layout;
    EXPECT_EQ(LayoutFromDefinition(d.file, &layout), c.error) << c.what;
    if (c.error == kIsamOk) {
      EXPECT_EQ(layout.record_length, testing::kSampleLayout.record_length);
      EXPECT_EQ(layout.key_offset, testing::kSampleLayout.key_offset);
      EXPECT_EQ(layout.key_length, testing::kSampleLayout.key_length);
    }
  }
}

// ---- open modes ----

const struct ModeCase {
  bool first_read_only, second_read_only;
  IsamError second;
} kModeCases[] = {
    {true, true, kIsamOk},
    {true, false, kIsamOpenConflict},
    {false, true, kIsamOpenConflict},
    {false, false, kIsamOpenConflict},
};

TEST_F(IsamFileTest, ConflictingOpensByAnotherHandleAreRefusedAtOnce) {
  MakeFile({1, 2});
  for (const ModeCase& c : kModeCases) {
    std::unique_ptr<IsamFile> first, second;
    ASSERT_EQ(OpenFile(c.first_read_only, &first), kIsamOk);
    EXPECT_EQ(OpenFile(c.second_read_only, &second), c.second)
        << c.first_read_only << " then " << c.second_read_only;
  }
}

const std::string kChild = TestProgramFolder() + "isam_test_child" +
                           (TestProgramFolder().find('\\') != std::string::npos ? ".exe" : "");

// Starts a child that holds the file open, and waits until it has opened it.
ChildProcess HoldInChild(const std::string& base, bool read_only) {
  std::filesystem::remove(base + ".ready");
  std::filesystem::remove(base + ".release");
  const ChildProcess child = StartChild(kChild, {"hold", base, read_only ? "ro" : "ex"});
  for (int i = 0; i < 20000 && FileBytes(base + ".ready").empty(); ++i) SleepMicroseconds(1000);
  EXPECT_EQ(FileBytes(base + ".ready"), (Bytes{'0'}));
  return child;
}

void Release(const std::string& base, const ChildProcess& child) {
  WriteFileBytes(base + ".release", {});
  EXPECT_EQ(WaitChild(child), 0);
}

TEST_F(IsamFileTest, ConflictingOpensByAnotherProcessAreRefusedAtOnce) {
  MakeFile({1, 2});
  for (const ModeCase& c : kModeCases) {
    const ChildProcess child = HoldInChild(base_, c.first_read_only);
    std::unique_ptr<IsamFile> second;
    EXPECT_EQ(OpenFile(c.second_read_only, &second), c.second)
        << c.first_read_only << " then " << c.second_read_only;
    second.reset();
    Release(base_, child);
  }
}

// ---- failures and crashes ----

// Opens exclusively, rewrites every record to a middle image and then to its new image, and
// closes, stopping at the first error the way the correction pass does (closing the file).
struct RewriteRun {
  bool close_failed = false;  // every rewrite went through, the close failed
  int middle_key = kNoKey;    // the record whose second rewrite failed, which may keep its
                              // middle image: that rewrite went through before
  static constexpr int kNoKey = 1 << 16;
};

RewriteRun RewriteAll(FileLayer& files, const std::string& base) {
  RewriteRun run;
  std::unique_ptr<IsamFile> file;
  if (IsamFile::Open(files, base, testing::kSampleLayout, IsamAccess::kExclusive, &file) != kIsamOk)
    return run;
  Bytes record(kLength);
  IsamError e;
  for (e = file->First(record.data()); e == kIsamOk; e = file->Next(record.data())) {
    const std::int16_t key = KeyOf(record);
    if ((e = file->RewriteCurrent(MiddleImage(key).data())) != kIsamOk) break;
    if ((e = file->RewriteCurrent(NewImage(key).data())) != kIsamOk) {
      run.middle_key = key;
      break;
    }
  }
  run.close_failed = file->Close() != kIsamOk && e == kIsamNoMoreRecords;
  return run;
}

void WalkReadOnly(FileLayer& files, const std::string& base) {
  std::unique_ptr<IsamFile> file;
  if (IsamFile::Open(files, base, testing::kSampleLayout, IsamAccess::kReadOnly, &file) != kIsamOk)
    return;
  Bytes record(kLength);
  for (IsamError e = file->First(record.data()); e == kIsamOk; e = file->Next(record.data())) {
  }
  static_cast<void>(file->Close());  // under a fault: only what is left open counts
}

// After a failure or crash: the file opens soundly in either mode and every record is byte
// for byte its old or its new image. Returns the number of torn records.
int TornRecords(const std::string& base, const std::vector<std::int16_t>& keys,
                bool read_only_first, int middle_key = RewriteRun::kNoKey) {
  FileLayer& files = PlatformFileLayer();
  std::unique_ptr<IsamFile> file;
  EXPECT_EQ(IsamFile::Open(files, base, testing::kSampleLayout,
                           read_only_first ? IsamAccess::kReadOnly : IsamAccess::kExclusive, &file),
            kIsamOk);
  file.reset();
  std::uint32_t count = 0;
  EXPECT_EQ(VerifyIsamFile(files, base, testing::kSampleLayout, &count), kIsamOk);
  EXPECT_EQ(count, keys.size());
  EXPECT_EQ(IsamFile::Open(files, base, testing::kSampleLayout, IsamAccess::kReadOnly, &file),
            kIsamOk);
  if (file == nullptr) return static_cast<int>(keys.size());
  int torn = 0;
  Bytes record(kLength);
  for (IsamError e = file->First(record.data()); e == kIsamOk; e = file->Next(record.data())) {
    if (record != OldImage(KeyOf(record)) && record != NewImage(KeyOf(record)) &&
        (KeyOf(record) != middle_key || record != MiddleImage(KeyOf(record)))) {
      ++torn;
    }
  }
  return torn;
}

TEST_F(IsamFileTest, EveryFileLayerFailureLeavesEachRecordOldOrNew) {
  const std::vector<std::int16_t> keys = SampleKeys(5);
  MakeFile(keys);
  const Bytes data = FileBytes(base_ + ".dat"), index = FileBytes(base_ + ".idx");
  for (const bool read_only : {false, true}) {
    long positions = 0, close_failures = 0;
    for (long n = 1;; ++n) {
      WriteFileBytes(base_ + ".dat", data);
      WriteFileBytes(base_ + ".idx", index);
      std::filesystem::remove(base_ + ".jnl");
      FaultyFileLayer faulty(files_, n);
      RewriteRun run;
      if (read_only) {
        WalkReadOnly(faulty, base_);
      } else {
        run = RewriteAll(faulty, base_);
      }
      // The run closed its file, or its open failed: nothing of the engine's is left open.
      EXPECT_EQ(faulty.Leaks(), "") << "failing call " << n;
      if (!faulty.faulted()) {
        if (read_only) {
          EXPECT_EQ(FileBytes(base_ + ".dat"), data);
        } else {
          for (const Bytes& record : Records()) EXPECT_EQ(record, NewImage(KeyOf(record)));
        }
        break;
      }
      ++positions;
      EXPECT_EQ(TornRecords(base_, keys, n % 2 == 0, run.middle_key), 0) << "failing call " << n;
      if (run.close_failed) {
        // A close that fails keeps every rewrite of the open or none.
        std::size_t fresh = 0;
        for (const Bytes& record : Records()) fresh += record == NewImage(KeyOf(record));
        EXPECT_TRUE(fresh == 0 || fresh == keys.size()) << "failing call " << n;
        ++close_failures;
      }
      if (read_only) {
        EXPECT_EQ(FileBytes(base_ + ".dat"), data) << "failing call " << n;
      }
    }
    EXPECT_GT(positions, 10);
    if (!read_only) {
      EXPECT_GE(close_failures, 3);  // the data sync and the journal's emptying and removal
    }
    std::printf("%s: %ld failure positions (%ld in the close)\n",
                read_only ? "read-only walk" : "rewrites", positions, close_failures);
  }
}

// Runs `operation` through a layer that fails each call in turn, on the files `reset` lays
// down, until a run meets no fault. After each run, failed or not, every handle the engine
// opened is closed and every view it mapped unmapped. The number of failure positions.
long SweepForLeaks(const char* what, const std::function<void()>& reset,
                   const std::function<void(FileLayer&)>& operation) {
  long n = 1;
  for (;; ++n) {
    reset();
    FaultyFileLayer faulty(PlatformFileLayer(), n);
    operation(faulty);
    EXPECT_EQ(faulty.Leaks(), "") << what << ", failing call " << n;
    if (!faulty.faulted()) break;
  }
  return n - 1;
}

TEST_F(IsamFileTest, EveryFileLayerFailureLeavesNothingOpen) {
  MakeFile(SampleKeys(5));
  const testing::SavedFiles sound = testing::SaveFiles(base_);
  ASSERT_TRUE(testing::LeaveInterruptedRewrites(files_, base_));
  const testing::SavedFiles interrupted = testing::SaveFiles(base_);
  testing::SavedFiles incomplete = sound;  // room for entries, the first not complete
  incomplete.journal.assign(128 * (32 + kLength), 0);
  const Bytes more = Concatenated({2001, 2002}, false);
  const auto rewrite = [&](FileLayer& files) { RewriteAll(files, base_); };
  const auto walk = [&](FileLayer& files) { WalkReadOnly(files, base_); };
  const struct {
    const char* what;
    const testing::SavedFiles& files;
    std::function<void(FileLayer&)> operation;
  } cases[] = {
      {"rewrites after an interrupted open", interrupted, rewrite},
      {"read-only walk after an interrupted open", interrupted, walk},
      {"rewrites after an incomplete entry", incomplete, rewrite},
      {"read-only walk after an incomplete entry", incomplete, walk},
      {"verify after an interrupted open", interrupted,
       [&](FileLayer& files) {
         static_cast<void>(VerifyIsamFile(files, base_, testing::kSampleLayout, nullptr));
       }},
      {"load", sound,
       [&](FileLayer& files) {
         static_cast<void>(
             LoadIsamRecords(files, base_, testing::kSampleLayout, more.data(), more.size()));
       }},
      {"load after an interrupted open", interrupted,
       [&](FileLayer& files) {
         static_cast<void>(
             LoadIsamRecords(files, base_, testing::kSampleLayout, more.data(), more.size()));
       }},
  };
  for (const auto& c : cases) {
    const auto reset = [&] { testing::RestoreFiles(base_, c.files); };
    EXPECT_GT(SweepForLeaks(c.what, reset, c.operation), 10) << c.what;
  }
  const std::string other = folder_.File("other");
  EXPECT_GT(SweepForLeaks(
                "create",
                [&] {
                  std::filesystem::remove(other + ".dat");
                  std::filesystem::remove(other + ".idx");
                },
                [&](FileLayer& files) {
                  static_cast<void>(CreateIsamFile(files, other, testing::kSampleLayout));
                }),
            5);
}

// A journal torn before its first entry was whole (its room of zeros, an entry cut short, a
// write of a few bytes) holds nothing to roll back. A read-only open reads it once and closes it
// again: while the file is open only the data file and its index are, and the journal is left
// byte for byte for the next exclusive open.
TEST_F(IsamFileTest, AReadOnlyOpenOverATornJournalHoldsOnlyTheDataFileAndItsIndexOpen) {
  MakeFile({10, 20, 30});
  const testing::SavedFiles sound = testing::SaveFiles(base_);
  const Bytes entry = JournalEntry(1, DecodeU32(&sound.data[20]), OldImage(20));
  const struct {
    const char* what;
    Bytes journal;
  } cases[] = {
      {"room for entries, the first not complete", Bytes(128 * (32 + kLength), 0)},
      {"the first entry cut short", Bytes(entry.begin(), entry.begin() + 32 + kLength / 2)},
      {"a few bytes of the first entry", Bytes(entry.begin(), entry.begin() + 10)},
  };
  const std::string journal = base_ + ".jnl";
  for (const auto& c : cases) {
    testing::SavedFiles torn = sound;
    torn.journal = c.journal;
    testing::RestoreFiles(base_, torn);
    FaultyFileLayer counting(files_, 0);
    std::unique_ptr<IsamFile> file;
    ASSERT_EQ(IsamFile::Open(counting, base_, testing::kSampleLayout, IsamAccess::kReadOnly, &file),
              kIsamOk)
        << c.what;
    const std::string open = counting.Leaks();
    EXPECT_NE(open.find(base_ + ".dat"), std::string::npos) << c.what << ": " << open;
    EXPECT_NE(open.find(base_ + ".idx"), std::string::npos) << c.what << ": " << open;
    EXPECT_EQ(open.find(journal), std::string::npos) << c.what << ": " << open;
    Bytes record(kLength);
    EXPECT_EQ(file->First(record.data()), kIsamOk) << c.what;
    EXPECT_EQ(file->Close(), kIsamOk) << c.what;
    file.reset();
    EXPECT_EQ(counting.Leaks(), "") << c.what;
    EXPECT_EQ(FileBytes(journal), c.journal) << c.what;
    EXPECT_EQ(FileBytes(base_ + ".dat"), sound.data) << c.what;
  }
}

// Opens exclusively, walks to the record keyed `key`, rewrites it to its new image and closes.
void RewriteOne(FileLayer& files, const std::string& base, std::int16_t key) {
  std::unique_ptr<IsamFile> file;
  if (IsamFile::Open(files, base, testing::kSampleLayout, IsamAccess::kExclusive, &file) != kIsamOk)
    return;
  Bytes record(kLength);
  IsamError e = file->First(record.data());
  while (e == kIsamOk && KeyOf(record) != key) e = file->Next(record.data());
  // Under a fault or a crash: what the next open finds is what counts.
  if (e == kIsamOk) static_cast<void>(file->RewriteCurrent(NewImage(key).data()));
  static_cast<void>(file->Close());
}

// A file of two mapped windows (a view holds 4 MiB and one record): walks and an exclusive
// open's checks move from one view to the next, and every view ends.
TEST_F(IsamFileTest, EveryViewOfAWalkAcrossWindowsIsUnmapped) {
  std::vector<std::int16_t> keys;
  for (int i = 0; i < 6300; ++i) keys.push_back(static_cast<std::int16_t>(i - 3150));
  MakeFile(keys);
  ASSERT_GT(std::filesystem::file_size(base_ + ".dat"), 64u * 65536u + kStride);
  const testing::SavedFiles sound = testing::SaveFiles(base_);
  const auto reset = [&] { testing::RestoreFiles(base_, sound); };
  const auto walk = [&](FileLayer& files) { WalkReadOnly(files, base_); };
  const auto rewrite_last = [&](FileLayer& files) { RewriteOne(files, base_, 3149); };
  EXPECT_GT(SweepForLeaks("read-only walk", reset, walk), 10);
  EXPECT_GT(SweepForLeaks("exclusive walk and a rewrite of the last record", reset, rewrite_last),
            15);
}

TEST_F(IsamFileTest, ReadOnlyOpenRollsBackAnInterruptedRewriteOrRefusesWhileShared) {
  const std::vector<std::int16_t> keys = SampleKeys(3);
  MakeFile(keys);
  const Bytes data = FileBytes(base_ + ".dat");
  // Kill the rewriting child at ever later calls until one dies with a complete journal.
  bool found = false;
  for (long n = 1; n < 200 && !found; ++n) {
    WriteFileBytes(base_ + ".dat", data);
    std::filesystem::remove(base_ + ".jnl");
    ASSERT_EQ(WaitChild(StartChild(kChild, {"rewrite", base_, std::to_string(n)})),
              FaultyFileLayer::kFaultExitStatus);
    // The data file changes only after the journal's first entry is complete.
    found = FileBytes(base_ + ".jnl").size() >= 32 + kLength && FileBytes(base_ + ".dat") != data;
  }
  ASSERT_TRUE(found);
  const Bytes crashed = FileBytes(base_ + ".dat"), journal = FileBytes(base_ + ".jnl");

  // Another reader holds the file: the rollback cannot be done, and nothing changes.
  std::unique_ptr<IsamFile> reader, file;
  {
    // The other reader must open before the journal is seen, so it is held from a copy
    // without the journal, then the journal is put back.
    std::filesystem::rename(base_ + ".jnl", base_ + ".jnl.aside");
    ASSERT_EQ(OpenFile(true, &reader), kIsamOk);
    std::filesystem::rename(base_ + ".jnl.aside", base_ + ".jnl");
  }
  EXPECT_EQ(OpenFile(true, &file), kIsamRecoveryBlocked);
  EXPECT_EQ(FileBytes(base_ + ".dat"), crashed);
  EXPECT_EQ(FileBytes(base_ + ".jnl"), journal);
  reader.reset();

  ASSERT_EQ(OpenFile(true, &file), kIsamOk);
  file.reset();
  EXPECT_EQ(FileBytes(base_ + ".dat"), data);
  EXPECT_EQ(TornRecords(base_, keys, true), 0);
}

TEST_F(IsamFileTest, KilledRewritesLeaveEachRecordOldOrNew) {
  // The child ends itself at every OS call of a run of rewrites in turn...
  std::vector<std::int16_t> keys = SampleKeys(4);
  MakeFile(keys);
  Bytes data = FileBytes(base_ + ".dat");
  int kill_points = 0, torn = 0;
  for (long n = 1;; ++n) {
    WriteFileBytes(base_ + ".dat", data);
    std::filesystem::remove(base_ + ".jnl");
    const int status = WaitChild(StartChild(kChild, {"rewrite", base_, std::to_string(n)}));
    if (status == 0) break;
    ASSERT_EQ(status, FaultyFileLayer::kFaultExitStatus) << "call " << n;
    ++kill_points;
    torn += TornRecords(base_, keys, n % 2 == 1);
  }
  EXPECT_GT(kill_points, 20);

  // ...and is killed at random moments of a longer run.
  keys = SampleKeys(64);
  std::filesystem::remove(base_ + ".dat");
  std::filesystem::remove(base_ + ".idx");
  MakeFile(keys);
  data = FileBytes(base_ + ".dat");
  // Each kill falls within the time a whole run takes, start-up included: the quickest of
  // three, so that one slow start cannot stretch the range past the end of the later runs.
  long long run = 0;
  for (int i = 0; i < 3; ++i) {
    WriteFileBytes(base_ + ".dat", data);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(WaitChild(StartChild(kChild, {"rewrite", base_, "0"})), 0);
    const long long took = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
    run = i == 0 ? took : std::min(run, took);
  }
  std::mt19937 random(20190);
  // 40 kills; should every child of those have finished before its kill (a loaded machine),
  // more follow until one is killed, 200 at most.
  int random_kills = 0, tries = 0;
  for (; tries < 40 || (random_kills == 0 && tries < 200); ++tries) {
    WriteFileBytes(base_ + ".dat", data);
    std::filesystem::remove(base_ + ".jnl");
    const ChildProcess child = StartChild(kChild, {"rewrite", base_, "0"});
    SleepMicroseconds(static_cast<long>(random() % (run + 1)));
    KillChild(child);
    const int status = WaitChild(child);
    EXPECT_TRUE(status == 0 || status == -1) << "the child ended with " << status;
    random_kills += status == -1;
    torn += TornRecords(base_, keys, tries % 2 == 0);
  }
  EXPECT_GT(random_kills, 0) << "every child finished before its kill, " << tries << " tries";
  EXPECT_EQ(torn, 0);
  std::printf(
      "kill points: %d at OS calls, %d at random moments (of %d tries within %lld us); "
      "torn records: %d\n",
      kill_points, random_kills, tries, run, torn);
  RecordProperty("kill_points", kill_points + random_kills);
  RecordProperty("torn_records", torn);
}

}  // namespace
}  // namespace qrv
