// PlayerFile against a recording library: the calls it makes, the codes it turns them into,
// and the open-failure message.
#include "playerdb/player_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locations/game_settings.h"
#include "platform/database_library.h"
#include "platform/installed.h"
#include "platform/testing/fault_injecting_database_library.h"
#include "platform/testing/recording_database_library.h"
#include "platform/testing/recording_messages.h"

namespace qrv {

// This program's linked library is never meant to be reached: every test installs its own.
template <>
DatabaseLibrary& Installed<DatabaseLibrary>::Default() {
  // A function-local static is built on the first call, so this library is not even constructed
  // unless some code runs with no library installed.
  static testing::RecordingDatabaseLibrary<PlayerRecord> unused;
  return unused;
}

namespace {

using testing::LibraryEntry;
using RecordingDatabaseLibrary = testing::RecordingDatabaseLibrary<PlayerRecord>;

// Not slot 0, so an Open that ignored its slot argument would miss the only folder the fixture
// sets.
constexpr int kSlot = 7;
// Neither success (0) nor "no more records" (101), so reads turn it into kFileReadError. It also
// equals none of the kFile result codes, so finding 12 in last_refusal proves that the library's
// own code was kept.
constexpr std::int16_t kSomeLibraryError = 12;

// Fills the whole record with a non-zero pattern before setting the key, so that a byte dropped or
// zeroed on the way shows up in a memcmp. The order matters: a memset after the set would wipe the
// id.
PlayerRecord RecordWithId(std::int16_t local_id) {
  PlayerRecord record;
  std::memset(&record, 0xA5, sizeof record);
  record.local_id.set(local_id);
  return record;
}

// Member order matters: each ScopedUse refers to the object declared just before it, and members
// are destroyed in reverse, so the library and the messages outlive their installation.
class PlayerFileTest : public ::testing::Test {
 protected:
  PlayerFileTest() { settings.location_slots[kSlot] = "C:\\Games\\Q11\\db1"; }

  RecordingDatabaseLibrary library;
  ScopedUse<DatabaseLibrary> use_library{library};
  testing::RecordingMessages messages;
  ScopedUse<Messages> use_messages{messages};
  GameSettings settings;
  PlayerFile file;
};

// One access mode and the number that both data_mode and index_mode must then hold.
struct ModeCase {
  bool exclusive;
  std::int16_t mode;
};

class PlayerFileOpenModeTest : public PlayerFileTest,
                               public ::testing::WithParamInterface<ModeCase> {};

// Follows a whole Open: Define fills the definitions, the slot's folder gives the base path,
// SetName copies it into path, and OpenDefined sets the modes and calls the library once.
TEST_P(PlayerFileOpenModeTest, OpensThePlayerFileOfTheSlotAsTheLibraryExpects) {
  ASSERT_EQ(file.Open(settings,
                      GetParam().exclusive ? PlayerFile::Access::kExclusive
                                           : PlayerFile::Access::kReadOnly,
                      kSlot),
            1);
  EXPECT_TRUE(messages.shown.empty());

  // An ASSERT, because calls[0] is read next and would be out of range if nothing had been
  // recorded.
  ASSERT_EQ(library.calls.size(), 1u);
  const testing::LibraryCall& open = library.calls[0];
  ASSERT_EQ(open.entry, LibraryEntry::kOpenFile);
  EXPECT_EQ(open.definition, &file.file_definition);
  EXPECT_EQ(open.file_name, "C:\\Games\\Q11\\db1\\qrvplyr");

  // The copy holds the definition as it was passed in. The live one will not do here, since a
  // successful open writes the assigned number into open_file_number, which must still be -1 on
  // entry.
  const FileDefinition& definition = open.definition_copy;
  EXPECT_EQ(definition.file_name, file.path);
  EXPECT_EQ(definition.data_file_number, -1);
  // The size of PlayerRecord, which Define puts in place of the initial length of 2.
  EXPECT_EQ(definition.record_length, 664);
  EXPECT_EQ(definition.data_extent, 4096);
  EXPECT_EQ(definition.data_mode, GetParam().mode);
  EXPECT_EQ(definition.index_mode, GetParam().mode);
  EXPECT_EQ(definition.index_count, 1);
  EXPECT_EQ(definition.index_extent, 4096);
  EXPECT_EQ(definition.indexes, &file.index_definition);
  EXPECT_EQ(definition.optional_names[0], nullptr);
  EXPECT_EQ(definition.optional_names[1], nullptr);
  EXPECT_EQ(definition.open_file_number, -1);

  // Read from the live object, because the copied definition holds only a pointer to the index,
  // and the index only a pointer to its segment.
  const IndexDefinition& index = file.index_definition;
  EXPECT_EQ(index.key_length, 2);
  EXPECT_EQ(index.key_type, 0);
  EXPECT_EQ(index.duplicates, 0);
  EXPECT_EQ(index.null_key, 0);
  EXPECT_EQ(index.empty_char, 0);
  EXPECT_EQ(index.segment_count, 1);
  EXPECT_EQ(index.segments, &file.key_segment);
  for (void* reference : index.optional_references) EXPECT_EQ(reference, nullptr);

  // The key is bytes 4 and 5 of the record, compared as a signed integer, so that negative ids
  // sort before positive ones.
  EXPECT_EQ(file.key_segment.segment_offset, 4);
  EXPECT_EQ(file.key_segment.segment_length, 2);
  EXPECT_EQ(file.key_segment.segment_mode, 8);

  // PlayerFile never stores this number itself: the library fills it in through the definition,
  // and First, Next and Close take any value but -1 to mean open.
  EXPECT_EQ(file.file_definition.open_file_number, library.assigned_file_number);
}

// The numbers are written out rather than taken from kOpenExclusive and kOpenReadOnly, so a
// changed constant fails the test.
INSTANTIATE_TEST_SUITE_P(BothModes, PlayerFileOpenModeTest,
                         ::testing::Values(ModeCase{true, 2}, ModeCase{false, 10}));

TEST_F(PlayerFileTest, ConstructionLeavesTheFileUndefinedAndNotOpen) {
  EXPECT_EQ(file.file_definition.file_name, nullptr);
  EXPECT_EQ(file.file_definition.record_length, 2);
  EXPECT_EQ(file.file_definition.data_mode, 0);
  EXPECT_EQ(file.file_definition.indexes, nullptr);
  EXPECT_EQ(file.file_definition.open_file_number, -1);
  EXPECT_EQ(file.index_definition.segment_count, 1);
  EXPECT_EQ(file.index_definition.segments, nullptr);
  EXPECT_STREQ(file.path, "");

  file.Define();
  EXPECT_STREQ(file.path, "qrvplyr");
  // The definition points at the object's own buffer, so a later SetName changes the name the
  // library sees without touching the definition.
  EXPECT_EQ(file.file_definition.file_name, file.path);
  EXPECT_EQ(file.file_definition.open_file_number, -1);
}

// A refused open keeps the library's code for the caller's message, shows nothing itself, and
// leaves the file not open.
TEST_F(PlayerFileTest, RefusedOpenKeepsTheLibrarysCodeAndLeavesTheFileNotOpen) {
  // The scripted code serves one call: the second Open below succeeds without further scripting.
  library.ScriptResult(LibraryEntry::kOpenFile, kSomeLibraryError);

  EXPECT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 0);
  EXPECT_EQ(file.last_refusal, kSomeLibraryError);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(file.file_definition.open_file_number, -1);

  PlayerRecord buffer{};
  // First and Close both stop at the -1 file number, which is why the call count stays at the one
  // refused open.
  EXPECT_EQ(file.First(kPlayerIndexKey, buffer), kFileNotOpen);
  EXPECT_EQ(file.Close(), kFileNotOpen);
  EXPECT_EQ(library.calls.size(), 1u);

  // Opening again defines and names the file afresh, whatever the caller set in between.
  file.SetName("elsewhere");
  file.file_definition.record_length = 1;
  EXPECT_EQ(file.Open(settings, PlayerFile::Access::kExclusive, kSlot), 1);
  ASSERT_EQ(library.calls.size(), 2u);
  EXPECT_EQ(library.calls[1].file_name, "C:\\Games\\Q11\\db1\\qrvplyr");
  EXPECT_EQ(library.calls[1].definition_copy.record_length, 664);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PlayerFileTest, OpenOfAnOpenFileChangesNothingAndDoesNotCallTheLibrary) {
  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kExclusive, kSlot), 1);

  // Goes through OpenDefined because Open starts with Define, which sets the file number back to
  // -1 ahead of this check.
  EXPECT_EQ(file.OpenDefined(PlayerFile::Access::kReadOnly), kFileAlreadyOpen);
  // The check comes before the mode fields are written, so the rejected read-only request leaves
  // the exclusive mode in both.
  EXPECT_EQ(file.file_definition.data_mode, kOpenExclusive);
  EXPECT_EQ(file.file_definition.index_mode, kOpenExclusive);
  EXPECT_EQ(file.file_definition.open_file_number, library.assigned_file_number);
  EXPECT_EQ(library.CallCount(LibraryEntry::kOpenFile), 1);
}

// A folder so long that folder + "\qrvplyr" exceeds 259 characters is refused before the
// library is asked; the longest path that fits is opened as it stands.
TEST_F(PlayerFileTest, BasePathMustFitThePathBuffer) {
  // The suffix is 8 characters, so the folder gets 260 - 1 - 8 = 251 and the path 259, which with
  // its NUL fills the buffer exactly.
  const std::size_t suffix = std::strlen("\\qrvplyr");
  settings.location_slots[kSlot] = std::string(kPlayerPathSize - 1 - suffix, 'd');
  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  EXPECT_EQ(library.calls[0].file_name.size(), kPlayerPathSize - 1);
  ASSERT_EQ(file.Close(), kFileOk);

  // Now 252 + 8 = 260 characters, with no room left for the NUL.
  settings.location_slots[kSlot] += 'd';
  library.calls.clear();
  // A new object starts with last_refusal 0, so the -1 checked below can only come from this Open.
  PlayerFile long_file;
  EXPECT_EQ(long_file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 0);
  EXPECT_EQ(long_file.last_refusal, kRefusedPathTooLong);
  EXPECT_TRUE(library.calls.empty());
  EXPECT_EQ(long_file.file_definition.open_file_number, -1);
  EXPECT_EQ(long_file.Close(), kFileNotOpen);
}

TEST_F(PlayerFileTest, SetNameNeverCutsATooLongNameShort) {
  file.Define();
  file.SetName(std::string(kPlayerPathSize - 1, 'x').c_str());
  EXPECT_EQ(std::strlen(file.path), kPlayerPathSize - 1);
  // One character too many. The empty result also shows that the 259-character name set before
  // does not survive.
  file.SetName(std::string(kPlayerPathSize, 'x').c_str());
  EXPECT_STREQ(file.path, "");
}

TEST_F(PlayerFileTest, WalksEveryRecordInOrderThenReportsTheEnd) {
  // A negative id comes first, so the key has to keep its sign through the record's encoding.
  library.records = {RecordWithId(-3), RecordWithId(1), RecordWithId(9)};
  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);

  PlayerRecord buffer{};
  std::vector<std::int16_t> seen;
  // The loop ends on any code but kFileOk, a read error included, so the list of ids and the code
  // of one more Next are checked afterwards.
  for (std::int16_t code = file.First(kPlayerIndexKey, buffer); code == kFileOk;
       code = file.Next(kPlayerIndexKey, buffer)) {
    seen.push_back(buffer.local_id.get());
  }
  EXPECT_EQ(seen, (std::vector<std::int16_t>{-3, 1, 9}));
  EXPECT_EQ(file.Next(kPlayerIndexKey, buffer), kFileNoMoreRecords);

  // Every read addresses the index, one above the data file, with the caller's buffer.
  for (const testing::LibraryCall& call : library.calls) {
    if (call.entry == LibraryEntry::kFirstRecord || call.entry == LibraryEntry::kNextRecord) {
      // First and Next add the key number, 1 here, to the data file's number to address the index.
      EXPECT_EQ(call.file_number, library.assigned_file_number + 1);
      EXPECT_EQ(call.buffer, &buffer);
    }
  }
}

TEST_F(PlayerFileTest, EmptyFileHasNoFirstRecord) {
  // The library holds no records, yet the open succeeds: an empty file gives -5, not the -2 of a
  // file that is not open.
  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  PlayerRecord buffer{};
  EXPECT_EQ(file.First(kPlayerIndexKey, buffer), kFileNoMoreRecords);
}

TEST_F(PlayerFileTest, ReadsOfAFileNeverOpenedDoNotCallTheLibrary) {
  PlayerRecord buffer{};
  EXPECT_EQ(file.First(kPlayerIndexKey, buffer), kFileNotOpen);
  EXPECT_EQ(file.Next(kPlayerIndexKey, buffer), kFileNotOpen);
  // Define sets up the definitions but leaves the file number at -1, so reads are still turned
  // away.
  file.Define();
  EXPECT_EQ(file.First(kPlayerIndexKey, buffer), kFileNotOpen);
  EXPECT_TRUE(library.calls.empty());
}

struct ReadCase {
  std::int16_t library_code;
  std::int16_t expected;
};

class PlayerFileReadCodeTest : public PlayerFileTest,
                               public ::testing::WithParamInterface<ReadCase> {};

// Each call is scripted separately, so Next is tested with the given code whatever First returned.
TEST_P(PlayerFileReadCodeTest, FirstAndNextTurnLibraryCodesIntoResults) {
  library.records = {RecordWithId(1), RecordWithId(2)};
  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  PlayerRecord buffer{};

  library.ScriptResult(LibraryEntry::kFirstRecord, GetParam().library_code);
  EXPECT_EQ(file.First(kPlayerIndexKey, buffer), GetParam().expected);
  library.ScriptResult(LibraryEntry::kNextRecord, GetParam().library_code);
  EXPECT_EQ(file.Next(kPlayerIndexKey, buffer), GetParam().expected);
}

// Only 0 and 101 have meanings of their own. The neighbours 100 and 102 and the negated -101 show
// that the match is exact, not by range or magnitude.
INSTANTIATE_TEST_SUITE_P(Codes, PlayerFileReadCodeTest,
                         ::testing::Values(ReadCase{0, kFileOk}, ReadCase{101, kFileNoMoreRecords},
                                           ReadCase{100, kFileReadError},
                                           ReadCase{102, kFileReadError},
                                           ReadCase{-1, kFileReadError},
                                           ReadCase{-101, kFileReadError}));

TEST_F(PlayerFileTest, RewriteHandsTheWholeBufferToTheDataFile) {
  library.records = {RecordWithId(1), RecordWithId(2)};
  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kExclusive, kSlot), 1);
  PlayerRecord buffer{};
  ASSERT_EQ(file.First(kPlayerIndexKey, buffer), kFileOk);
  // Makes the second record current, so the rewrite below must land on records[1].
  ASSERT_EQ(file.Next(kPlayerIndexKey, buffer), kFileOk);

  // A separate object, so that the pointer check below can tell the buffer given to Rewrite from
  // the one last read into.
  PlayerRecord changed = buffer;
  changed.injury_rating_b = 7;
  // A byte outside the ratings changes too, so the memcmp proves that more than the rating fields
  // is written.
  changed.opaque_506[157] = 0x3C;
  EXPECT_EQ(file.Rewrite(changed), kFileOk);
  const testing::LibraryCall& rewrite = library.calls.back();
  EXPECT_EQ(rewrite.entry, LibraryEntry::kRewriteRecord);
  // The data file's own number, with no key number added as there is for reads.
  EXPECT_EQ(rewrite.file_number, library.assigned_file_number);
  EXPECT_EQ(rewrite.buffer, &changed);
  EXPECT_EQ(std::memcmp(&library.records[1], &changed, sizeof changed), 0);

  library.ScriptResult(LibraryEntry::kRewriteRecord, kSomeLibraryError);
  EXPECT_EQ(file.Rewrite(changed), kFileRewriteFailed);
  // A failed rewrite does not close the file.
  EXPECT_EQ(file.file_definition.open_file_number, library.assigned_file_number);
}

// Unlike First, Next and Close, Rewrite has no check for an open file, so the call does reach the
// library, carrying file number -1.
TEST_F(PlayerFileTest, RewriteOfAFileNotOpenIsRefusedByTheLibrary) {
  PlayerRecord buffer = RecordWithId(1);
  EXPECT_EQ(file.Rewrite(buffer), kFileRewriteFailed);
  ASSERT_EQ(library.calls.size(), 1u);
  EXPECT_EQ(library.calls[0].file_number, -1);
}

TEST_F(PlayerFileTest, CloseTwiceClosesOnceThenReportsNotOpen) {
  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  EXPECT_EQ(file.Close(), kFileOk);
  EXPECT_EQ(file.file_definition.open_file_number, -1);
  EXPECT_EQ(file.Close(), kFileNotOpen);
  // The second Close returned before the library was called, because the first had put the file
  // number back to -1.
  EXPECT_EQ(library.CallCount(LibraryEntry::kCloseFile), 1);
  EXPECT_EQ(library.calls.back().definition, &file.file_definition);
}

TEST_F(PlayerFileTest, RefusedCloseLeavesTheFileOpen) {
  library.records = {RecordWithId(1)};
  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  library.ScriptResult(LibraryEntry::kCloseFile, kSomeLibraryError);

  EXPECT_EQ(file.Close(), kFileRefused);
  // Close gives up the number only after the library reports success, so the file can still be
  // read and the close tried again.
  EXPECT_EQ(file.file_definition.open_file_number, library.assigned_file_number);
  PlayerRecord buffer{};
  EXPECT_EQ(file.First(kPlayerIndexKey, buffer), kFileOk);
  EXPECT_EQ(file.Close(), kFileOk);
  EXPECT_FALSE(library.file_open());
}

TEST_F(PlayerFileTest, LibraryStartAndEnd) {
  EXPECT_EQ(OpenDatabaseLibrary(), 1);
  ASSERT_EQ(library.calls.size(), 1u);
  const testing::StartArguments& start = library.calls[0].start;
  EXPECT_EQ(start.index_buffers, 6);
  EXPECT_EQ(start.files, 24);
  EXPECT_EQ(start.node_sectors, 4);
  EXPECT_EQ(start.data_buffers, 6);
  EXPECT_EQ(start.profile, 161);
  EXPECT_EQ(start.user, nullptr);
  EXPECT_EQ(start.password, nullptr);
  EXPECT_EQ(start.server, nullptr);
  EXPECT_EQ(CloseDatabaseLibrary(), 1);
  EXPECT_EQ(library.calls.back().entry, LibraryEntry::kEnd);

  // Only library code 0 counts as success. Code 1 matters most: passed through unchanged, it would
  // look like the functions' own 1 for success.
  for (std::int16_t code : {1, -1, 101}) {
    library.ScriptResult(LibraryEntry::kStart, code);
    EXPECT_EQ(OpenDatabaseLibrary(), 0) << code;
    library.ScriptResult(LibraryEntry::kEnd, code);
    EXPECT_EQ(CloseDatabaseLibrary(), 0) << code;
  }
}

// The fault-injecting wrapper that fault sweeps rely on: counts every call, fails exactly the
// chosen one, and forwards it or not as asked.
TEST_F(PlayerFileTest, FaultInjectorFailsTheChosenCallOnly) {
  library.records = {RecordWithId(1), RecordWithId(2), RecordWithId(3)};
  testing::FaultInjectingDatabaseLibrary faulty(library);
  ScopedUse<DatabaseLibrary> use_faulty(faulty);
  // Counts calls of this entry from 1, so the first Next passes and the second fails.
  faulty.FailCall(LibraryEntry::kNextRecord, 2, kSomeLibraryError);

  ASSERT_EQ(file.Open(settings, PlayerFile::Access::kReadOnly, kSlot), 1);
  PlayerRecord buffer{};
  EXPECT_EQ(file.First(kPlayerIndexKey, buffer), kFileOk);
  EXPECT_EQ(file.Next(kPlayerIndexKey, buffer), kFileOk);
  EXPECT_FALSE(faulty.fault_fired());
  EXPECT_EQ(file.Next(kPlayerIndexKey, buffer), kFileReadError);
  EXPECT_TRUE(faulty.fault_fired());
  EXPECT_EQ(library.CallCount(LibraryEntry::kNextRecord), 1);  // not forwarded
  // The failed call never reached the library, whose position stayed on record 2, so this Next
  // reads record 3 and skips nothing.
  EXPECT_EQ(file.Next(kPlayerIndexKey, buffer), kFileOk);      // fires once
  EXPECT_EQ(buffer.local_id.get(), 3);
  // One open, one First and three Next calls, the failed one included.
  EXPECT_EQ(faulty.call_count(), 5);
  EXPECT_EQ(faulty.call_count(LibraryEntry::kNextRecord), 3);

  // Without an entry, the number counts calls of every kind: the sixth call, whatever it is, gets
  // forwarded and then reported as failed.
  faulty.FailCall(faulty.call_count() + 1, kSomeLibraryError, testing::FaultTiming::kAfterCall);
  // PlayerFile sees only the returned code, so it reports a refusal although the library has
  // closed the file.
  EXPECT_EQ(file.Close(), kFileRefused);
  EXPECT_FALSE(library.file_open());  // forwarded: the close took effect
}

}  // namespace
}  // namespace qrv
