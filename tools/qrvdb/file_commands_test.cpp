// qrvdb's player-file commands: a large round trip byte for byte, all-or-nothing loading,
// and one clear line on standard error for each failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "isam/testing/isam_fixtures.h"
#include "platform/file_layer.h"
#include "platform/platform_path.h"
#include "platform/testing/faulty_file_layer.h"
#include "playerdb/player_record.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/testing/told_lines.h"

namespace qrv {
namespace {

using testing::FileBytes;
using testing::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

// Runs qrvdb's commands in process against files in a temporary folder and checks exit status,
// printed text and resulting bytes. The tests build random records with distinct keys, load them
// into a player file and compare an export with the same records sorted in memory. The failure
// tests save the files' bytes first, provoke an error and compare again afterwards. Calls go
// through one helper that turns strings into argc and argv, with the command's name in argv[0],
// and a second that also captures standard error. A file must be created before it can be loaded
// or exported.
int Command(int (*command)(int, char**), std::vector<std::string> args) {
  std::vector<char*> argv;
  // The loop variable has to be a reference: argv keeps pointers into the strings of args, which
  // live until the command has returned. A copy per pass would leave them dangling.
  for (std::string& arg : args) argv.push_back(arg.data());
  return command(static_cast<int>(argv.size()), argv.data());
}

// Runs the command and returns its exit status, with its standard error in *error.
int RunCapturing(int (*command)(int, char**), std::vector<std::string> args, std::string* error) {
  ::testing::internal::CaptureStderr();
  const int status = Command(command, std::move(args));
  *error = ::testing::internal::GetCapturedStderr();
  // *error is replaced by each run, not appended to, so one string can serve several runs in a
  // row.
  return status;
}

// `count` records of random bytes with distinct keys, in random order.
Bytes RandomRecords(int count, std::uint32_t seed) {
  // The fixed seed makes each run of a test build the same records, so a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<int> keys(65536);
  // Lists each signed 16-bit value once: i = 0 gives -32768 and i = 65535 gives 32767. The
  // shuffled list is then read from the front, so keys cannot repeat, and count must not exceed
  // 65536.
  for (int i = 0; i < 65536; ++i) keys[i] = i - 32768;
  std::shuffle(keys.begin(), keys.end(), random);
  Bytes records(static_cast<std::size_t>(count) * kPlayerRecordLength);
  for (std::uint8_t& byte : records) byte = static_cast<std::uint8_t>(random());
  for (int i = 0; i < count; ++i) {
    // The key is two bytes at offset 4 of a record. It is written after the random fill, which
    // would otherwise overwrite it. A key of -1 is stored as 0xFFFF.
    EncodeU16(&records[i * kPlayerRecordLength + 4], static_cast<std::uint16_t>(keys[i]));
  }
  return records;
}

// Computes the expected export independently of the database code. The input must be a whole
// number of records, as each step copies a full record length.
Bytes SortedByKey(const Bytes& records) {
  std::vector<Bytes> each;
  for (std::size_t i = 0; i < records.size(); i += kPlayerRecordLength) {
    each.emplace_back(records.begin() + i, records.begin() + i + kPlayerRecordLength);
  }
  std::sort(each.begin(), each.end(), [](const Bytes& a, const Bytes& b) {
    // The casts back to signed decide the order: 0xFFFF is -1 and comes before 0, while compared
    // unsigned it would come last. The sort is not stable, which does not matter as long as keys
    // are distinct.
    return static_cast<std::int16_t>(DecodeU16(&a[4])) <
           static_cast<std::int16_t>(DecodeU16(&b[4]));
  });
  Bytes sorted;
  for (const Bytes& r : each) sorted.insert(sorted.end(), r.begin(), r.end());
  return sorted;
}

class QrvdbTest : public ::testing::Test {
 protected:
  // Must stay the first member: the paths below are initialised from it, in order of declaration.
  // base_ has no extension; the tests append .dat, .idx or .jnl to reach the single files.
  testing::TempFolder folder_;
  std::string base_ = folder_.File("qrvplyr");
  std::string input_ = folder_.File("in.bin");
  std::string output_ = folder_.File("out.bin");
};

TEST_F(QrvdbTest, EveryPossibleKeyRoundTripsByteForByteInKeyOrder) {
  // 65536 records use up the whole key range, so both extremes and the step from -1 to 0 are
  // covered.
  const Bytes records = RandomRecords(65536, 11);
  WriteFileBytes(input_, records);
  ASSERT_EQ(Command(RunCreate, {"create", base_}), kExitOk);
  ASSERT_EQ(Command(RunLoad, {"load", base_, input_}), kExitOk);
  ASSERT_EQ(Command(RunExport, {"export", base_, output_}), kExitOk);
  EXPECT_TRUE(FileBytes(output_) == SortedByKey(records));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Command(RunVerify, {"verify", base_}), kExitOk);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), base_ + ": sound, 65536 records\n");
}

TEST_F(QrvdbTest, LoadFromStandardInputAddsToTheFile) {
  const Bytes first = RandomRecords(300, 5);
  // The 300 records are split into the first 100, loaded from a file, and the other 200, loaded
  // from standard input. The export must then equal all 300 sorted together, which shows that the
  // second load adds and does not replace.
  const Bytes second(first.begin() + 100 * kPlayerRecordLength, first.end());
  WriteFileBytes(input_, Bytes(first.begin(), first.begin() + 100 * kPlayerRecordLength));
  ASSERT_EQ(Command(RunCreate, {"create", base_}), kExitOk);
  ASSERT_EQ(Command(RunLoad, {"load", base_, input_}), kExitOk);
  WriteFileBytes(input_, second);
  // Points the process's own stdin at the file, in binary mode because record bytes may look like
  // line ends. The assertion stops the test before the load could read from some other input.
  ASSERT_NE(std::freopen(input_.c_str(), "rb", stdin), nullptr);
  ASSERT_EQ(Command(RunLoad, {"load", base_, "-"}), kExitOk);
  ASSERT_EQ(Command(RunExport, {"export", base_, output_}), kExitOk);
  EXPECT_TRUE(FileBytes(output_) == SortedByKey(first));
}

TEST_F(QrvdbTest, FailuresChangeNothingAndSayWhatIsWrongInOneLine) {
  const Bytes records = RandomRecords(10, 7);
  WriteFileBytes(input_, records);
  ASSERT_EQ(Command(RunCreate, {"create", base_}), kExitOk);
  ASSERT_EQ(Command(RunLoad, {"load", base_, input_}), kExitOk);
  const Bytes data = FileBytes(base_ + ".dat"), index = FileBytes(base_ + ".idx");

  // Two whole records and a third lacking its last byte. The whole ones are in the file already,
  // so the expected message, which names the input and not the database, also shows that the bad
  // length is what gets reported.
  Bytes partial(records.begin(), records.begin() + 3 * kPlayerRecordLength - 1);
  Bytes twice(records.begin(), records.begin() + kPlayerRecordLength);
  Bytes fresh = RandomRecords(2, 99);
  // Gives the second new record the key of the first, so the clash lies within the input itself.
  EncodeU16(&fresh[kPlayerRecordLength + 4], DecodeU16(&fresh[4]));
  const struct {
    const char* what;
    Bytes input;
    std::string names;
  } cases[] = {
      {"partial record", partial, input_},
      {"local_id already in the file", twice, base_},
      {"local_id twice in the input", fresh, base_},
  };
  for (const auto& c : cases) {
    WriteFileBytes(input_, c.input);
    std::string error;
    EXPECT_EQ(RunCapturing(RunLoad, {"load", base_, input_}, &error), kExitFailed) << c.what;
    const std::vector<std::string> messages = testing::Messages(error);
    // An assertion, not an expectation, because the next line reads messages[0].
    ASSERT_EQ(messages.size(), 1u) << error;
    // rfind with position 0 matches only at the very start, so this tests for a prefix and leaves
    // the rest of the wording free.
    EXPECT_EQ(messages[0].rfind("qrvdb: " + c.names + ": ", 0), 0u) << error;
    EXPECT_EQ(FileBytes(base_ + ".dat"), data) << c.what;
    EXPECT_EQ(FileBytes(base_ + ".idx"), index) << c.what;
  }

  std::string error;
  EXPECT_EQ(RunCapturing(RunCreate, {"create", base_}, &error), kExitFailed);
  EXPECT_EQ(error, testing::ErrorLine(base_, "the file exists already"));
  EXPECT_EQ(FileBytes(base_ + ".dat"), data);

  Bytes damaged = data;
  // Skips 64 bytes and five slots, each a record with its 4 checksum bytes, then lands on byte 200
  // of the sixth record. The ten records loaded above make sure that slot exists.
  damaged[64 + 5 * (kPlayerRecordLength + 4) + 200] ^= 1;  // one bit of a stored record
  WriteFileBytes(base_ + ".dat", damaged);
  EXPECT_EQ(RunCapturing(RunVerify, {"verify", base_}, &error), kExitFailed);
  EXPECT_EQ(error, testing::ErrorLine(base_, "a record's bytes do not match its checksum"));
  EXPECT_EQ(RunCapturing(RunExport, {"export", base_, output_}, &error), kExitFailed);
  EXPECT_FALSE(std::filesystem::exists(output_));
  EXPECT_EQ(FileBytes(base_ + ".dat"), damaged);

  const std::string missing = folder_.File("none");
  EXPECT_EQ(RunCapturing(RunDump, {"dump", missing}, &error), kExitFailed);
  EXPECT_EQ(error, testing::ErrorLine(missing,
                                      "there is no player file here (qrvplyr.dat and "
                                      "qrvplyr.idx): check the folder's name; name the game "
                                      "folder or a database folder, as .\\Databases\\zt2019 "
                                      "(code 206)"));
}

// Bytes after the last record that the header counts, here a copy of that record, make the
// file one its header does not describe: verify, export and dump refuse it and change nothing.
TEST_F(QrvdbTest, ADataFileLongerThanItsHeaderSaysIsRefused) {
  WriteFileBytes(input_, RandomRecords(3, 21));
  ASSERT_EQ(Command(RunCreate, {"create", base_}), kExitOk);
  ASSERT_EQ(Command(RunLoad, {"load", base_, input_}), kExitOk);
  Bytes longer = FileBytes(base_ + ".dat");
  const std::size_t stride = kPlayerRecordLength + 4;  // each record is followed by its checksum
  longer.insert(longer.end(), longer.end() - stride, longer.end());
  // The header is left alone, so it still counts three records while the file is one stride
  // longer.
  WriteFileBytes(base_ + ".dat", longer);

  std::string error;
  EXPECT_EQ(RunCapturing(RunVerify, {"verify", base_}, &error), kExitFailed);
  EXPECT_EQ(error, testing::ErrorLine(base_, "a file is shorter or longer than its header says"));
  // The reading commands say it in a player's words, the code after them.
  const std::string refusal = testing::ErrorLine(
      base_,
      "the player file is damaged, or is not a player file of Quorvath 11: restore a backup of "
      "this database (qrvdb backups lists them) (code 214)");
  EXPECT_EQ(RunCapturing(RunExport, {"export", "--library=engine", base_, output_}, &error),
            kExitFailed);
  EXPECT_EQ(error, refusal);
  EXPECT_FALSE(std::filesystem::exists(output_));
  EXPECT_EQ(RunCapturing(RunDump, {"dump", "--library=engine", base_}, &error), kExitFailed);
  EXPECT_EQ(error, refusal);
  EXPECT_EQ(FileBytes(base_ + ".dat"), longer);
}

// A rewrite cut short leaves its journal, and opening the file would roll it back: the reading
// commands read nothing then, say so, and leave every byte of the three files as it was.
TEST_F(QrvdbTest, TheReadingCommandsWriteNothingWhereAJournalStands) {
  WriteFileBytes(input_, RandomRecords(4, 31));
  ASSERT_EQ(Command(RunCreate, {"create", base_}), kExitOk);
  ASSERT_EQ(Command(RunLoad, {"load", base_, input_}), kExitOk);
  ASSERT_TRUE(testing::LeaveInterruptedRewrites(PlatformFileLayer(), base_));
  const testing::SavedFiles before = testing::SaveFiles(base_);
  // Without a journal on disk the comparisons below would prove nothing about one being left
  // alone.
  ASSERT_FALSE(before.journal.empty());
  const std::string refusal =
      testing::ErrorLine(base_ + ".jnl",
                         "a rewrite of this player file was cut short: qrvdb reads nothing "
                         "until it is rolled back, which the next correction by zt2019fix "
                         "does first");
  const std::vector<std::vector<std::string>> commands = {
      {"verify", base_},
      {"dump", "--library=engine", base_},
      {"export", "--library=engine", base_, output_},
      {"scan", "--library=engine", base_}};
  // Runs parallel to the list above: entry i here must be the function for the arguments in entry
  // i there.
  int (*const runs[])(int, char**) = {RunVerify, RunDump, RunExport, RunScan};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i][0]);
    std::string error;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RunCapturing(runs[i], commands[i], &error), kExitFailed);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, refusal);
    const testing::SavedFiles after = testing::SaveFiles(base_);
    // Compared after each command rather than once at the end, so that the trace names the command
    // that wrote.
    EXPECT_TRUE(after.data == before.data && after.index == before.index &&
                after.journal == before.journal);
  }
}

// The export writes its file through the installed file layer. Each of its calls fails in turn
// as on a full disk: the export then says so in one line naming the file, the file it would
// have replaced is as it was, no partial file is left and nothing is left open.
TEST_F(QrvdbTest, AnExportThatCannotBeWrittenWholeLeavesTheTargetAsItWas) {
  const Bytes records = RandomRecords(3000, 3);  // more than one piece of the export's writes
  WriteFileBytes(input_, records);
  ASSERT_EQ(Command(RunCreate, {"create", base_}), kExitOk);
  ASSERT_EQ(Command(RunLoad, {"load", base_, input_}), kExitOk);
  const Bytes before = {'o', 'l', 'd'};
  long failures = 0;
  // Pass n makes the nth file layer call fail. The loop ends at the first pass in which no call
  // failed, meaning the export needed fewer than n calls; that pass must succeed completely.
  for (long n = 1;; ++n) {
    // Put back on each pass, since a failure after the rename leaves the new export in place of
    // the old bytes.
    WriteFileBytes(output_, before);
    FaultyFileLayer faulty(PlatformFileLayer(), n);
    faulty.failure = FileResult::kNoSpace;
    std::string error;
    int status;
    {
      // The inner block limits the faulty layer to the export; the earlier layer is back before
      // the results are checked.
      ScopedUse<FileLayer> use(faulty);
      status = RunCapturing(RunExport, {"export", "--library=engine", base_, output_}, &error);
    }
    EXPECT_EQ(faulty.Leaks(), "") << "failing call " << n;
    EXPECT_FALSE(std::filesystem::exists(output_ + ".partial")) << "failing call " << n;
    if (!faulty.faulted()) {
      EXPECT_EQ(status, kExitOk) << error;
      EXPECT_TRUE(FileBytes(output_) == SortedByKey(records));
      break;
    }
    ++failures;
    EXPECT_EQ(status, kExitFailed) << "failing call " << n;
    EXPECT_TRUE(error == testing::ErrorLine(output_, "write failed: the disk is full") ||
                (n == 1 && error == testing::ErrorLine(output_, "cannot be created")) ||
                error == testing::ErrorLine(base_ + ".jnl", "cannot be checked (no space)"))
        << "failing call " << n << ": " << error;
    // Once renamed in its place the whole export is there, though its entry may not be durable.
    EXPECT_TRUE(FileBytes(output_) == before || FileBytes(output_) == SortedByKey(records))
        << "failing call " << n;
  }
  // Guards against an empty success: if the export bypassed the installed layer, no call would
  // fail and the loop would end at n = 1 with nothing tested.
  EXPECT_GE(failures, 6);  // create, two writes, sync, close, rename and its folder's sync
}

TEST_F(QrvdbTest, DumpShowsOneReadableLinePerRecord) {
  // Zeroed at the start, so the fields not set below are expected as 0 in the dump.
  PlayerRecord record{};
  record.local_id.set(-12);
  // Above 32767 on purpose: read as a signed 16-bit number it would show as -25535.
  record.universal_id.set(40001);
  record.stint_type = kStintCombined;
  SetFirstName(record, "Zed");
  // The quote inside the name must come out as \x22, so that it cannot be taken for the end of the
  // quoted value.
  CopyFieldText(record.display_name, "Quote\"d", kDisplayNameWidth);
  record.injury_rating_a = 3;
  record.injury_rating_c = 9;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  // The struct's bytes serve directly as the input file, which works only while its size and
  // layout are those of a stored record.
  WriteFileBytes(input_, Bytes(bytes, bytes + sizeof record));
  ASSERT_EQ(Command(RunCreate, {"create", base_}), kExitOk);
  ASSERT_EQ(Command(RunLoad, {"load", base_, input_}), kExitOk);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Command(RunDump, {"dump", base_}), kExitOk);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "local_id=-12 universal_id=40001 stint_type=3 first_name=\"Zed\" "
            "display_name=\"Quote\\x22d\" injury_rating_a=3 injury_rating_b=0 injury_rating_c=9 "
            "plate_appearances=0 batters_faced=0\n");
}

TEST(QrvdbUsageTest, WrongArgumentCountsAreUsageErrors) {
  std::string error;
  EXPECT_EQ(RunCapturing(RunCreate, {"create"}, &error), kExitUsage);
  EXPECT_EQ(RunCapturing(RunLoad, {"load", "p"}, &error), kExitUsage);
  EXPECT_EQ(RunCapturing(RunExport, {"export", "p", "f", "g"}, &error), kExitUsage);
  // Holds the text of the last run alone, the export with one argument too many.
  EXPECT_EQ(error, "usage: qrvdb export [--library=game|engine] BASE FILE\n");
}

}  // namespace
}  // namespace qrv
