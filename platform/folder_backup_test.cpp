// The platform's folder backup on real files: what each call makes, what it refuses, and how
// it shares files with the engine's own opens (share modes on Windows, flock elsewhere).
#include "platform/folder_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_layer.h"
#include "platform/testing/open_handles.h"
#include "platform/testing/sync_log.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

// Runs the platform's default FolderBackup on files in temporary folders and checks each result
// code against what std::filesystem then finds on disk. Paths go into the calls in Windows form,
// while the checks use the native path of the same folder. HeldFile opens files through the
// engine's file layer, so the sharing tests set the backup calls against the same locks or share
// modes that a running engine takes. Two table-driven tests run their cases in order, later ones
// using what earlier ones made. They compare the open handle count and the log of flushed files
// around each call.
FolderBackup& Backup() {
  return Installed<FolderBackup>::Default();
}

// Binary mode keeps "\r\n" as two bytes on Windows. A file that cannot be opened also yields an
// empty string, so a test that expects "" has to check separately that the file exists.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The listing calls promise no order, so tests compare sorted copies. The comparison is by byte
// value, which puts upper case first: "QRVPLYR.IDX" comes before "qrvplyr.dat".
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes that no copy with a lost, doubled or shifted block reproduces: more than one copy
// buffer, not a multiple of it, every byte value.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  // The fixed seed makes each run produce the same bytes, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    // Unsigned arithmetic wraps at 32 bits by definition. The first step turns 12345 into
    // 3554416254, whose top byte is 211.
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat quickly: the lowest
    // byte has a period of 256, so a block shifted by a multiple of 256 would look unchanged.
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A file held open as the engine holds a player file.
class HeldFile {
 public:
  // A constructor cannot use ASSERT_EQ, which returns from the function, so a failed open is
  // recorded and the test goes on.
  HeldFile(const std::string& path, FileAccess access) {
    EXPECT_EQ(PlatformFileLayer().Open(path.c_str(), access, &handle_), FileResult::kOk);
  }
  // The file is let go at the end of the enclosing scope, so the braces in a test decide how long
  // the conflict lasts.
  ~HeldFile() {
    if (handle_ != kNoFileHandle) PlatformFileLayer().Close(handle_);
  }
  // A copy would close the same handle a second time.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  FileHandle handle_ = kNoFileHandle;
};

TEST(FolderBackup, ListsRegularFilesAndFoldersApart) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", "d");
  folder.Write("QRVPLYR.IDX", "i");
  folder.Write("sub/inner", "x");
  std::filesystem::create_directories(folder.path() / "empty");
  // The leftover entry shows that a listing replaces the vector's contents instead of appending to
  // them.
  std::vector<std::string> names{"stale"};

  ASSERT_EQ(Backup().ListFiles(folder.WindowsPath(), &names), BackupResult::kOk);
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{"QRVPLYR.IDX", "qrvplyr.dat"}));
  // `names` still holds the two file names here, so this call has to clear them as well.
  ASSERT_EQ(Backup().ListFolders(folder.WindowsPath(), &names), BackupResult::kOk);
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{"empty", "sub"}));

  EXPECT_EQ(Backup().ListFiles(folder.WindowsPath("missing"), &names), BackupResult::kNotFound);
  EXPECT_EQ(Backup().ListFolders(folder.WindowsPath("missing"), &names), BackupResult::kNotFound);
}

TEST(FolderBackup, MakesOnlyNewFoldersAndRemovesOnlyEmptyOnes) {
  testing::TempFolder folder;
  folder.Write("file", "f");
  EXPECT_EQ(Backup().MakeFolder(folder.WindowsPath("new")), BackupResult::kOk);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "new"));
  EXPECT_EQ(Backup().MakeFolder(folder.WindowsPath("new")), BackupResult::kExists);
  // A plain file of that name counts as existing too, and the next check shows that it kept its
  // contents.
  EXPECT_EQ(Backup().MakeFolder(folder.WindowsPath("file")), BackupResult::kExists);
  EXPECT_EQ(FileBytes(folder.path() / "file"), "f");
  // One level is made per call: a missing parent gives kNotFound and is not created along the way.
  EXPECT_EQ(Backup().MakeFolder(folder.WindowsPath("missing") + "\\new"), BackupResult::kNotFound);

  folder.Write("new/inside", "x");
  // A folder with something in it is refused, not emptied. A caller that cleans up has to remove
  // the files first and the folder last, as the next lines do.
  EXPECT_EQ(Backup().RemoveFolder(folder.WindowsPath("new")), BackupResult::kFailed);
  EXPECT_EQ(Backup().RemoveFile(folder.WindowsPath("new") + "\\inside"), BackupResult::kOk);
  EXPECT_EQ(Backup().RemoveFile(folder.WindowsPath("new") + "\\inside"), BackupResult::kNotFound);
  EXPECT_EQ(Backup().RemoveFolder(folder.WindowsPath("new")), BackupResult::kOk);
  EXPECT_EQ(Backup().RemoveFolder(folder.WindowsPath("new")), BackupResult::kNotFound);
}

TEST(FolderBackup, CopiesByteForByteIntoNewFilesOnly) {
  testing::TempFolder folder;
  // 3145728 + 4321 = 3150049 bytes, an odd number, so a buffer of any even size ends with a partly
  // filled block.
  const std::string big = Noise((3 << 20) + 4321);
  folder.Write("big", big);
  folder.Write("empty", "");
  folder.Write("taken", "mine");

  EXPECT_EQ(Backup().CopyFile(folder.WindowsPath("big"), folder.WindowsPath("big.copy")),
            BackupResult::kOk);
  EXPECT_EQ(FileBytes(folder.path() / "big.copy"), big);
  EXPECT_EQ(Backup().CopyFile(folder.WindowsPath("empty"), folder.WindowsPath("empty.copy")),
            BackupResult::kOk);
  // Needed beside the next check, since FileBytes returns "" for a missing file as well.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "empty.copy"));
  EXPECT_EQ(FileBytes(folder.path() / "empty.copy"), "");

  EXPECT_EQ(Backup().CopyFile(folder.WindowsPath("big"), folder.WindowsPath("taken")),
            BackupResult::kExists);
  EXPECT_EQ(FileBytes(folder.path() / "taken"), "mine");
  EXPECT_EQ(Backup().CopyFile(folder.WindowsPath("missing"), folder.WindowsPath("to")),
            BackupResult::kNotFound);
  // A missing source must not leave an empty destination behind.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "to"));

  // Writing in text mode on Windows would turn each "\n" into "\r\n" and so store "\r\r\n"; the
  // bytes have to arrive as given.
  EXPECT_EQ(Backup().WriteNewFile(folder.WindowsPath("text"), "a\r\nb\r\n"), BackupResult::kOk);
  EXPECT_EQ(FileBytes(folder.path() / "text"), "a\r\nb\r\n");
  EXPECT_EQ(Backup().WriteNewFile(folder.WindowsPath("taken"), "x"), BackupResult::kExists);
  EXPECT_EQ(FileBytes(folder.path() / "taken"), "mine");
}

TEST(FolderBackup, CopiesBesideReadersButNotFromAWriter) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", "records");
  const std::string source = folder.WindowsPath("qrvplyr.dat");
  {
    // The inner block closes this reader before the exclusive open below, which would otherwise
    // conflict with it.
    HeldFile reader(source, FileAccess::kReadShared);
    EXPECT_EQ(Backup().CopyFile(source, folder.WindowsPath("read.copy")), BackupResult::kOk);
    EXPECT_EQ(FileBytes(folder.path() / "read.copy"), "records");
  }
  HeldFile writer(source, FileAccess::kReadWriteExclusive);
  EXPECT_EQ(Backup().CopyFile(source, folder.WindowsPath("write.copy")), BackupResult::kInUse);
  // The conflict has to be noticed without leaving a destination file, because kInUse promises
  // that nothing changed.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "write.copy"));
}

TEST(FolderBackup, ProbesWhetherAFileIsOpenAnywhere) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", "records");
  const std::string path = folder.WindowsPath("qrvplyr.dat");
  EXPECT_EQ(Backup().ProbeUnused(path), BackupResult::kOk);
  EXPECT_EQ(Backup().ProbeUnused(path), BackupResult::kOk);  // the probe let go of it
  // A mere reader is enough to make the probe fail, since the probe asks for the file exclusively.
  // CopyFile, by contrast, accepts readers.
  for (FileAccess access : {FileAccess::kReadShared, FileAccess::kReadWriteExclusive}) {
    // Holding the file within this same process is a valid test: Windows share modes and flock
    // both apply between separate opens, not just between processes.
    HeldFile held(path, access);
    EXPECT_EQ(Backup().ProbeUnused(path), BackupResult::kInUse);
  }
  {
    // The check is the expectation inside the HeldFile constructor: an exclusive open fails if the
    // probe kept a handle or a lock.
    HeldFile after_probe(path, FileAccess::kReadWriteExclusive);  // nothing of the probe holds it
  }
  EXPECT_EQ(Backup().ProbeUnused(folder.WindowsPath("missing")), BackupResult::kNotFound);
}

TEST(FolderBackup, EveryCallClosesWhatItOpenedWhateverItsOutcome) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", Noise(70000));
  folder.Write("held.dat", "held");
  folder.Write("taken", "mine");
  const std::string source = folder.WindowsPath("qrvplyr.dat");
  const std::string held_path = folder.WindowsPath("held.dat");
  // Stays open through all cases, so its handle is part of both counts and cancels out.
  HeldFile writer(held_path, FileAccess::kReadWriteExclusive);
  std::vector<std::string> names;
  // The cases depend on their order: "copy" makes the file that "replace" renames onto "text",
  // which "new file" made and "remove" deletes. Likewise "sub" is made, found existing, then
  // removed.
  struct Case {
    const char* what;
    std::function<BackupResult()> call;
    BackupResult expected;
  } cases[] = {
      {"copy", [&] { return Backup().CopyFile(source, folder.WindowsPath("copy")); },
       BackupResult::kOk},
      {"copy onto a file", [&] { return Backup().CopyFile(source, folder.WindowsPath("taken")); },
       BackupResult::kExists},
      {"copy of a missing file",
       [&] { return Backup().CopyFile(folder.WindowsPath("missing"), folder.WindowsPath("m")); },
       BackupResult::kNotFound},
      {"copy from a writer",
       [&] { return Backup().CopyFile(held_path, folder.WindowsPath("held.copy")); },
       BackupResult::kInUse},
      {"new file", [&] { return Backup().WriteNewFile(folder.WindowsPath("text"), "a\r\n"); },
       BackupResult::kOk},
      {"new file onto a file",
       [&] { return Backup().WriteNewFile(folder.WindowsPath("taken"), "x"); },
       BackupResult::kExists},
      {"probe", [&] { return Backup().ProbeUnused(source); }, BackupResult::kOk},
      {"probe of a held file", [&] { return Backup().ProbeUnused(held_path); },
       BackupResult::kInUse},
      {"probe of a missing file", [&] { return Backup().ProbeUnused(folder.WindowsPath("none")); },
       BackupResult::kNotFound},
      {"list files", [&] { return Backup().ListFiles(folder.WindowsPath(), &names); },
       BackupResult::kOk},
      {"list folders", [&] { return Backup().ListFolders(folder.WindowsPath(), &names); },
       BackupResult::kOk},
      {"list a missing folder",
       [&] { return Backup().ListFiles(folder.WindowsPath("none"), &names); },
       BackupResult::kNotFound},
      {"make a folder", [&] { return Backup().MakeFolder(folder.WindowsPath("sub")); },
       BackupResult::kOk},
      {"make a folder that exists", [&] { return Backup().MakeFolder(folder.WindowsPath("sub")); },
       BackupResult::kExists},
      {"replace",
       [&] { return Backup().ReplaceFile(folder.WindowsPath("copy"), folder.WindowsPath("text")); },
       BackupResult::kOk},
      {"remove", [&] { return Backup().RemoveFile(folder.WindowsPath("text")); },
       BackupResult::kOk},
      {"remove a folder", [&] { return Backup().RemoveFolder(folder.WindowsPath("sub")); },
       BackupResult::kOk},
  };
  for (const Case& c : cases) {
    // Counted afresh for each case, so a leak is reported for the call that caused it and not
    // again for those after it.
    const long before = testing::OpenHandleCount();
    // Without a working count the comparison below would hold trivially, so the test stops here.
    ASSERT_GT(before, 0);
    EXPECT_EQ(c.call(), c.expected) << c.what;
    // Equality catches both a handle left open and a foreign handle closed by mistake.
    EXPECT_EQ(testing::OpenHandleCount(), before) << c.what;
  }
}

#ifndef _WIN32
// Each call that makes, renames or removes something has made it durable when it returns: a
// new file's bytes once they are all written, then the entry in its folder.
TEST(FolderBackup, MakesWhatItChangesDurableBeforeItReturns) {
  testing::TempFolder folder;
  const std::string source_bytes = Noise(70000);
  folder.Write("qrvplyr.dat", source_bytes);
  folder.Write("old", "old bytes");
  // Expected paths are compared as strings, so symbolic links in the temporary folder's path are
  // resolved first.
  const std::string here = std::filesystem::canonical(folder.path()).string();
  struct Case {
    const char* what;
    std::function<BackupResult()> call;
    // Compared in order and in number. For the new file, "a\r\nb\r\n" gives its path with size 6,
    // then its folder; a folder flushed first or a file flushed short would not match.
    std::vector<std::pair<std::string, std::uint64_t>> synced;  // folders: size not compared
  } cases[] = {
      {"copy",
       [&] {
         return Backup().CopyFile(folder.WindowsPath("qrvplyr.dat"), folder.WindowsPath("c"));
       },
       {{here + "/c", source_bytes.size()}, {here, 0}}},
      {"new file",
       [&] { return Backup().WriteNewFile(folder.WindowsPath("t"), "a\r\nb\r\n"); },
       {{here + "/t", 6}, {here, 0}}},
      {"folder", [&] { return Backup().MakeFolder(folder.WindowsPath("sub")); }, {{here, 0}}},
      {"copy into the new folder",
       [&] { return Backup().CopyFile(folder.WindowsPath("old"), folder.WindowsPath("sub\\o")); },
       {{here + "/sub/o", 9}, {here + "/sub", 0}}},
      {"replace",
       [&] { return Backup().ReplaceFile(folder.WindowsPath("c"), folder.WindowsPath("old")); },
       {{here, 0}}},
      {"remove", [&] { return Backup().RemoveFile(folder.WindowsPath("t")); }, {{here, 0}}},
  };
  for (const Case& c : cases) {
    // Drops the entries of earlier cases, so that the log holds this call's flushes alone.
    testing::ClearSyncLog();
    // Stops at the first failure because later cases need earlier results: "sub" for the second
    // copy, "c" for the replacement, "t" for the removal.
    ASSERT_EQ(c.call(), BackupResult::kOk) << c.what;
    std::vector<std::pair<std::string, std::uint64_t>> synced;
    for (const testing::SyncedFile& file : testing::SyncLog()) {
      const bool is_folder = std::filesystem::is_directory(file.path);
      // A folder's size depends on the file system, so it is set to 0 to match the table.
      synced.emplace_back(file.path, is_folder ? 0 : file.size);
    }
    EXPECT_EQ(synced, c.synced) << c.what;
  }
}
#endif

TEST(FolderBackup, ReplacesAFileByRenaming) {
  testing::TempFolder folder;
  folder.Write("new", "new bytes");
  folder.Write("old", "old bytes");
  EXPECT_EQ(Backup().ReplaceFile(folder.WindowsPath("new"), folder.WindowsPath("old")),
            BackupResult::kOk);
  EXPECT_EQ(FileBytes(folder.path() / "old"), "new bytes");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "new"));
  // The target need not exist: with no "fresh" in place the call is a plain rename.
  EXPECT_EQ(Backup().ReplaceFile(folder.WindowsPath("old"), folder.WindowsPath("fresh")),
            BackupResult::kOk);
  EXPECT_EQ(FileBytes(folder.path() / "fresh"), "new bytes");
  EXPECT_EQ(Backup().ReplaceFile(folder.WindowsPath("missing"), folder.WindowsPath("fresh")),
            BackupResult::kNotFound);
  // A missing source must leave the existing target as it was.
  EXPECT_EQ(FileBytes(folder.path() / "fresh"), "new bytes");
}

#ifdef _WIN32
TEST(FolderBackup, WindowsReplacesNoFileThatIsOpen) {
  testing::TempFolder folder;
  folder.Write("new", "new bytes");
  folder.Write("old", "old bytes");
  // Either end being open blocks the rename, even when it is open just for shared reading. The
  // first round must leave "new" in place, or the second has nothing to rename.
  for (const char* held_name : {"new", "old"}) {
    HeldFile held(folder.WindowsPath(held_name), FileAccess::kReadShared);
    EXPECT_EQ(Backup().ReplaceFile(folder.WindowsPath("new"), folder.WindowsPath("old")),
              BackupResult::kInUse)
        << held_name;
  }
  EXPECT_EQ(FileBytes(folder.path() / "old"), "old bytes");
}
#endif

TEST(FolderBackup, TellsTheLocalTime) {
  const std::time_t before = std::time(nullptr);
  const LocalTime now = Backup().Now();
  const std::time_t after = std::time(nullptr);
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  local.tm_year = now.year - 1900;
  local.tm_mon = now.month - 1;
  local.tm_mday = now.day;
  local.tm_hour = now.hour;
  local.tm_min = now.minute;
  local.tm_sec = now.second;
  // Lets mktime work out whether daylight saving applies; a fixed 0 would put summer times an hour
  // off.
  local.tm_isdst = -1;
  const std::time_t seen = std::mktime(&local);
  // Two seconds of slack on each side absorb small differences between the clocks, while a wrong
  // time zone or a month off by one still fails.
  EXPECT_GE(seen, before - 2);
  EXPECT_LE(seen, after + 2);
}

TEST(FolderBackup, HoldsANamedMutexWherePlatformsHaveThem) {
  // The mutex stays until the process ends, so the time in the name keeps runs started in
  // different seconds from colliding.
  const std::string name = "qrv-folder-backup-test-" + std::to_string(std::time(nullptr));
  EXPECT_EQ(Backup().HoldNamedMutex(name), BackupResult::kOk);
#ifdef _WIN32
  EXPECT_EQ(Backup().HoldNamedMutex(name), BackupResult::kInUse);  // held: by this process
#else
  // With no named mutexes nothing is held, so asking again for the same name succeeds too.
  EXPECT_EQ(Backup().HoldNamedMutex(name), BackupResult::kOk);
#endif
}

}  // namespace
}  // namespace qrv
