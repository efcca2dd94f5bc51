// The composite file operations on real files: what each makes, what it refuses, how it
// shares files with the engine's own opens, the order of its syncs (rules D1 to D5 of
// durable_files.h, checked over the calls recorded on the way), and that a failure at any
// call leaves neither a file of its making nor a handle open.
#include "platform/durable_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/open_handles.h"
#include "platform/testing/recording_file_layer.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

using Call = RecordingFileLayer::Call;
using Op = RecordingFileLayer::Op;

FileLayer& Files() {
  return PlatformFileLayer();
}

// Bytes that no copy with a lost, doubled or shifted block reproduces: more than one copy
// buffer, not a multiple of it, every byte value.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string HexOf(const std::string& bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return Sha256Hex(hash.Finish());
}

// A file held open as the engine holds a player file.
class HeldFile {
 public:
  HeldFile(const std::string& path, FileAccess access) : file_(Files()) {
    EXPECT_EQ(file_.Open(path.c_str(), access), FileResult::kOk);
  }

 private:
  ScopedFile file_;
};

TEST(DurableFiles, CopiesByteForByteIntoNewFilesOnlyAndHashesWhatItCopied) {
  testing::TempFolder folder;
  const std::string big = Noise((3 << 20) + 4321);
  folder.Write("big", big);
  folder.Write("empty", "");
  folder.Write("taken", "mine");

  FileDigest digest;
  EXPECT_EQ(
      CopyFileDurably(Files(), folder.WindowsPath("big"), folder.WindowsPath("big.copy"), &digest),
      FileResult::kOk);
  EXPECT_EQ(testing::FilesIn(folder.path()).at("big.copy"), big);
  EXPECT_EQ(digest.size, big.size());
  EXPECT_EQ(Sha256Hex(digest.sha256), HexOf(big));
  FileDigest read;
  EXPECT_EQ(DigestFile(Files(), folder.WindowsPath("big.copy"), &read), FileResult::kOk);
  EXPECT_EQ(read.size, digest.size);
  EXPECT_EQ(read.sha256, digest.sha256);

  EXPECT_EQ(
      CopyFileDurably(Files(), folder.WindowsPath("empty"), folder.WindowsPath("e.copy"), &digest),
      FileResult::kOk);
  EXPECT_EQ(testing::FilesIn(folder.path()).at("e.copy"), "");
  EXPECT_EQ(Sha256Hex(digest.sha256), HexOf(""));

  EXPECT_EQ(
      CopyFileDurably(Files(), folder.WindowsPath("big"), folder.WindowsPath("taken"), nullptr),
      FileResult::kExists);
  EXPECT_EQ(
      CopyFileDurably(Files(), folder.WindowsPath("missing"), folder.WindowsPath("to"), nullptr),
      FileResult::kNotFound);
  EXPECT_EQ(WriteNewFileDurably(Files(), folder.WindowsPath("text"), "a\r\nb\r\n"),
            FileResult::kOk);
  EXPECT_EQ(WriteNewFileDurably(Files(), folder.WindowsPath("taken"), "x"), FileResult::kExists);
  std::string small;
  EXPECT_EQ(ReadSmallFile(Files(), folder.WindowsPath("text"), 6, &small), FileResult::kOk);
  EXPECT_EQ(small, "a\r\nb\r\n");
  EXPECT_EQ(ReadSmallFile(Files(), folder.WindowsPath("text"), 5, &small), FileResult::kFailed);

  const testing::Files after = testing::FilesIn(folder.path());
  EXPECT_EQ(after.at("taken"), "mine");
  EXPECT_EQ(after.count("to"), 0u);
  EXPECT_EQ(after.at("text"), "a\r\nb\r\n");
}

// Two files compare the same only byte for byte, and a difference ends the reading at the
// piece where it lies.
TEST(DurableFiles, ComparesFilesByteForByteAndStopsAtTheFirstDifference) {
  testing::TempFolder folder;
  const std::string big = Noise((3 << 20) + 4321);
  std::string first = big, last = big;
  first[0] ^= 1;
  last[big.size() - 1] ^= 1;
  folder.Write("big", big);
  folder.Write("same", big);
  folder.Write("first", first);
  folder.Write("last", last);
  folder.Write("shorter", big.substr(0, big.size() - 1));
  folder.Write("empty", "");
  folder.Write("empty too", "");
  struct Case {
    const char* other;
    FileResult result;
    bool same;
    std::size_t reads;  // of both files
  };
  const Case cases[] = {
      {"same", FileResult::kOk, true, 8},           {"first", FileResult::kOk, false, 2},
      {"last", FileResult::kOk, false, 8},          {"shorter", FileResult::kOk, false, 0},
      {"missing", FileResult::kNotFound, false, 0},
  };
  for (const Case& c : cases) {
    RecordingFileLayer recording(Files());
    bool same = !c.same;
    FileDigest digest;
    EXPECT_EQ(CompareFiles(recording, folder.WindowsPath("big"), folder.WindowsPath(c.other), &same,
                           &digest),
              c.result)
        << c.other;
    EXPECT_EQ(same, c.same) << c.other;
    if (c.same) {
      EXPECT_EQ(Sha256Hex(digest.sha256), HexOf(big));
    }
    EXPECT_EQ(std::count_if(recording.calls().begin(), recording.calls().end(),
                            [](const Call& call) { return call.op == Op::kReadAt; }),
              static_cast<std::ptrdiff_t>(c.reads))
        << c.other;
  }
  bool same = false;
  FileDigest digest;
  EXPECT_EQ(CompareFiles(Files(), folder.WindowsPath("empty"), folder.WindowsPath("empty too"),
                         &same, &digest),
            FileResult::kOk);
  EXPECT_TRUE(same);
  EXPECT_EQ(Sha256Hex(digest.sha256), HexOf(""));
  EXPECT_EQ(testing::FilesIn(folder.path()).at("big"), big);
}

TEST(DurableFiles, CopiesBesideReadersButNotFromAWriter) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", "records");
  const std::string source = folder.WindowsPath("qrvplyr.dat");
  {
    HeldFile reader(source, FileAccess::kReadShared);
    EXPECT_EQ(CopyFileDurably(Files(), source, folder.WindowsPath("read.copy"), nullptr),
              FileResult::kOk);
  }
  {
    HeldFile writer(source, FileAccess::kReadWriteExclusive);
    EXPECT_EQ(CopyFileDurably(Files(), source, folder.WindowsPath("write.copy"), nullptr),
              FileResult::kLocked);
  }
  EXPECT_EQ(testing::FilesIn(folder.path()),
            (testing::Files{{"qrvplyr.dat", "records"}, {"read.copy", "records"}}));
}

// A small file is read in the mode its reader asks for: a reader that shares with nobody is
// refused while another reader has the file, one that shares is not.
TEST(DurableFiles, ReadsASmallFileInTheModeAskedFor) {
  testing::TempFolder folder;
  folder.Write("baseball.ini", "[Locations]\r\n");
  const std::string path = folder.WindowsPath("baseball.ini");
  std::string bytes;
  EXPECT_EQ(ReadSmallFile(Files(), path, FileAccess::kReadUnshared, 64, &bytes), FileResult::kOk);
  EXPECT_EQ(bytes, "[Locations]\r\n");
  HeldFile reader(path, FileAccess::kReadShared);
  EXPECT_EQ(ReadSmallFile(Files(), path, FileAccess::kReadUnshared, 64, &bytes),
            FileResult::kLocked);
  bytes.clear();
  EXPECT_EQ(ReadSmallFile(Files(), path, 64, &bytes), FileResult::kOk);  // shared with readers
  EXPECT_EQ(bytes, "[Locations]\r\n");
}

TEST(DurableFiles, ProbesWhetherAFileIsOpenAnywhere) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", "records");
  const std::string path = folder.WindowsPath("qrvplyr.dat");
  EXPECT_EQ(ProbeFileUse(Files(), path), FileResult::kOk);
  EXPECT_EQ(ProbeFileUse(Files(), path), FileResult::kOk);  // the probe let go of it
  for (FileAccess access :
       {FileAccess::kReadShared, FileAccess::kReadUnshared, FileAccess::kReadWriteExclusive}) {
    HeldFile held(path, access);
    EXPECT_EQ(ProbeFileUse(Files(), path), FileResult::kLocked);
  }
  EXPECT_EQ(ProbeFileUse(Files(), folder.WindowsPath("missing")), FileResult::kNotFound);
}

TEST(DurableFiles, ReplacesRemovesAndMakesFolders) {
  testing::TempFolder folder;
  folder.Write("new", "new bytes");
  folder.Write("old", "old bytes");
  EXPECT_EQ(MakeFolderDurably(Files(), folder.WindowsPath("sub")), FileResult::kOk);
  EXPECT_EQ(MakeFolderDurably(Files(), folder.WindowsPath("sub")), FileResult::kExists);
  EXPECT_EQ(ReplaceFileDurably(Files(), folder.WindowsPath("new"), folder.WindowsPath("old")),
            FileResult::kOk);
  EXPECT_EQ(
      ReplaceFileDurably(Files(), folder.WindowsPath("old"), folder.WindowsPath("sub") + "\\moved"),
      FileResult::kOk);
  EXPECT_EQ(ReplaceFileDurably(Files(), folder.WindowsPath("missing"), folder.WindowsPath("x")),
            FileResult::kNotFound);
  EXPECT_EQ(testing::FilesIn(folder.path() / "sub"), (testing::Files{{"moved", "new bytes"}}));
  EXPECT_EQ(RemoveFileDurably(Files(), folder.WindowsPath("sub") + "\\moved"), FileResult::kOk);
  EXPECT_EQ(RemoveFileDurably(Files(), folder.WindowsPath("sub") + "\\moved"),
            FileResult::kNotFound);
  EXPECT_TRUE(testing::FilesIn(folder.path()).empty());
}

// The index of the first call at or after `from` that `wanted` accepts; calls.size() if none.
template <typename Wanted>
std::size_t Find(const std::vector<Call>& calls, Wanted wanted, std::size_t from = 0) {
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (wanted(calls[i])) return i;
  }
  return calls.size();
}

// Rules D1 and D2 over the calls that made the new file `path` of `length` bytes.
void ExpectNewFileMadeDurable(const std::vector<Call>& calls, const std::string& path,
                              std::uint64_t length, const std::string& what) {
  const std::size_t sync =
      Find(calls, [&](const Call& c) { return c.op == Op::kSync && c.path == path; });
  ASSERT_LT(sync, calls.size()) << what << ": D1, never synced";
  // D1: every write before the sync, and together they cover [0, length).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> written;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op != Op::kWriteAt || calls[i].path != path) continue;
    EXPECT_LT(i, sync) << what << ": D1, a write after the sync";
    written.emplace_back(calls[i].offset, calls[i].offset + calls[i].size);
  }
  std::sort(written.begin(), written.end());
  std::uint64_t covered = 0;
  for (const auto& [begin, end] : written) {
    EXPECT_LE(begin, covered) << what << ": D1, a gap at " << covered;
    covered = std::max(covered, end);
  }
  EXPECT_EQ(covered, length) << what << ": D1, the writes do not cover the file";
  const std::size_t close =
      Find(calls, [&](const Call& c) { return c.op == Op::kClose && c.path == path; });
  EXPECT_LT(sync, close) << what << ": D1, closed before its sync";
  // D2: its folder entry made durable after the close.
  const std::size_t entry = Find(
      calls, [&](const Call& c) { return c.op == Op::kSyncFolderOf && c.path == path; }, close);
  EXPECT_LT(entry, calls.size()) << what << ": D2, its folder entry never made durable";
}

TEST(DurableFiles, KeepsTheDurabilityOrder) {
  testing::TempFolder folder;
  const std::string bytes = Noise((2 << 20) + 77);
  folder.Write("qrvplyr.dat", bytes);
  folder.Write("other/old", "old");
  const std::string source = folder.WindowsPath("qrvplyr.dat");
  RecordingFileLayer recording(Files());

  ASSERT_EQ(CopyFileDurably(recording, source, folder.WindowsPath("copy"), nullptr),
            FileResult::kOk);
  ExpectNewFileMadeDurable(recording.Take(), folder.WindowsPath("copy"), bytes.size(), "copy");
  ASSERT_EQ(WriteNewFileDurably(recording, folder.WindowsPath("text"), "a\r\n"), FileResult::kOk);
  ExpectNewFileMadeDurable(recording.Take(), folder.WindowsPath("text"), 3, "new file");
  ASSERT_EQ(WriteNewFileDurably(recording, folder.WindowsPath("empty"), ""), FileResult::kOk);
  ExpectNewFileMadeDurable(recording.Take(), folder.WindowsPath("empty"), 0, "empty file");

  // D3: a rename within a folder, then one into another folder.
  const std::string moved = folder.WindowsPath("other") + "\\moved";
  ASSERT_EQ(ReplaceFileDurably(recording, folder.WindowsPath("copy"), folder.WindowsPath("text")),
            FileResult::kOk);
  ASSERT_EQ(ReplaceFileDurably(recording, folder.WindowsPath("text"), moved), FileResult::kOk);
  std::vector<Call> calls = recording.Take();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(Describe(calls[0]),
            "Rename " + folder.WindowsPath("copy") + " -> " + folder.WindowsPath("text") + ": ok");
  EXPECT_EQ(Describe(calls[1]), "SyncFolderOf " + folder.WindowsPath("text") + ": ok");
  EXPECT_EQ(calls[2].op, Op::kRename);
  EXPECT_EQ(Describe(calls[3]), "SyncFolderOf " + moved + ": ok");
  EXPECT_EQ(Describe(calls[4]), "SyncFolderOf " + folder.WindowsPath("text") + ": ok");

  // D4.
  ASSERT_EQ(MakeFolderDurably(recording, folder.WindowsPath("sub")), FileResult::kOk);
  ASSERT_EQ(RemoveFileDurably(recording, moved), FileResult::kOk);
  calls = recording.Take();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(Describe(calls[1]), "SyncFolderOf " + folder.WindowsPath("sub") + ": ok");
  EXPECT_EQ(Describe(calls[3]), "SyncFolderOf " + moved + ": ok");
}

// D5, and every handle closed: each operation failed at each of its calls in turn, once and
// from then on (a lost disk, when the clean-up fails too).
TEST(DurableFiles, AFailureAtAnyCallLeavesNothingOfItsMakingAndNothingOpen) {
  const std::string bytes = Noise(70000);
  struct Operation {
    const char* what;
    std::function<FileResult(FileLayer&, const testing::TempFolder&)> run;
  } operations[] = {
      {"copy",
       [](FileLayer& files, const testing::TempFolder& folder) {
         return CopyFileDurably(files, folder.WindowsPath("source"), folder.WindowsPath("made"),
                                nullptr);
       }},
      {"new file",
       [&](FileLayer& files, const testing::TempFolder& folder) {
         return WriteNewFileDurably(files, folder.WindowsPath("made"), bytes);
       }},
      {"digest",
       [](FileLayer& files, const testing::TempFolder& folder) {
         FileDigest digest;
         return DigestFile(files, folder.WindowsPath("source"), &digest);
       }},
      {"probe",
       [](FileLayer& files, const testing::TempFolder& folder) {
         return ProbeFileUse(files, folder.WindowsPath("source"));
       }},
      {"compare",
       [](FileLayer& files, const testing::TempFolder& folder) {
         bool same = false;
         FileDigest digest;
         const FileResult result = CompareFiles(files, folder.WindowsPath("source"),
                                                folder.WindowsPath("source"), &same, &digest);
         // A compare that answers answers truly: the file is itself.
         EXPECT_EQ(same, result == FileResult::kOk);
         return result;
       }},
  };
  for (const Operation& operation : operations) {
    for (const FaultPlan::Mode mode : {FaultPlan::Mode::kOnce, FaultPlan::Mode::kPersistent}) {
      bool reached_the_end = false;
      for (long n = 1; !reached_the_end; ++n) {
        ASSERT_LT(n, 100) << operation.what;
        testing::TempFolder folder;
        folder.Write("source", bytes);
        FaultPlan plan(n, mode);
        FaultyFileLayer faulty(Files(), plan);
        const FileResult result = operation.run(faulty, folder);
        reached_the_end = !faulty.faulted();
        const std::string where = std::string(operation.what) + " failing at call " +
                                  std::to_string(n) +
                                  (mode == FaultPlan::Mode::kPersistent ? " on" : "");
        EXPECT_EQ(faulty.Leaks(), "") << where;
        testing::Files left = testing::FilesIn(folder.path());
        EXPECT_EQ(left["source"], bytes) << where;
        if (result != FileResult::kOk) {
          // Once the disk is lost the removal fails too, and only then may the file stay.
          if (mode == FaultPlan::Mode::kPersistent) left.erase("made");
          EXPECT_EQ(left, (testing::Files{{"source", bytes}})) << where;
        } else {
          // Only a failure that the operation cannot see (its folder entry's sync on Windows,
          // the unmap of nothing) or none at all lets it succeed.
          EXPECT_EQ(testing::FilesIn(folder.path()).at("source"), bytes) << where;
        }
      }
    }
  }
}

TEST(DurableFiles, AFullDiskIsToldAsSuch) {
  testing::TempFolder folder;
  folder.Write("source", Noise(1000));
  // The first write of the copy is its fifth call: open, create, size, read, write.
  FaultPlan plan(5);
  FaultyFileLayer full(Files(), plan);
  full.failure = FileResult::kNoSpace;
  EXPECT_EQ(
      CopyFileDurably(full, folder.WindowsPath("source"), folder.WindowsPath("copy"), nullptr),
      FileResult::kNoSpace);
  EXPECT_EQ(testing::FilesIn(folder.path()).count("copy"), 0u);
}

}  // namespace
}  // namespace qrv
