// The platform's file layer on real files, with paths written the Windows way: what opens and
// with whom it shares (share modes on Windows, flock elsewhere), plain files only, folders
// listed, made and removed, full paths, and that every call closes what it opened.
#include "platform/file_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform_path.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/memory_file_layer.h"
#include "platform/testing/open_handles.h"
#include "platform/testing/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace qrv {
namespace {

// Builds real files and folders in a temporary folder, works on them through the platform's layer,
// and compares the FileResult and then the state left on disk with what the layer's contract
// promises. Files() goes straight to PlatformFileLayer(), not through Installed, so a test double
// put in elsewhere cannot stand in for the real layer here. Held keeps one handle open for a
// scope, and as a temporary it opens and closes within a single expectation. The handle-count
// tests take a count before a call and compare it afterwards. The ScopedFile tests at the end run
// on an in-memory layer instead, wrapped in one that counts calls and can make a chosen one fail.
FileLayer& Files() {
  return PlatformFileLayer();
}

// A file held open through the layer for one scope.
class Held {
 public:
  // A failed open is not an error here: it is kept in result_ for the test to check, and file_
  // then holds nothing, so the destructor has nothing to close.
  Held(const std::string& path, FileAccess access)
      : file_(Files()), result_(file_.Open(path.c_str(), access)) {}

  FileResult result() const { return result_; }
  // Lent for calls on the layer, not handed over: file_ still closes it when the Held ends.
  FileHandle handle() const { return file_.get(); }

 private:
  // Must stay declared before result_. Members are initialized in declaration order, and the
  // initializer of result_ calls file_.Open, which needs file_ to be constructed already.
  ScopedFile file_;
  FileResult result_;
};

TEST(FileLayer, ReadsRawBytesAtAnyOffsetAndMeasures) {
  testing::TempFolder folder;
  // The length is given because the bytes contain a NUL at offset 4, where a plain C string would
  // end. The CR LF pair, 0x1A and 0xFF are bytes that a text-mode read could translate or take for
  // the end of the file.
  const std::string bytes("a\r\nb\0\x1A\xFFz", 8);
  folder.Write("sub/data", bytes);
  Held file(folder.WindowsPath("sub") + "\\data", FileAccess::kReadUnshared);
  ASSERT_EQ(file.result(), FileResult::kOk);
  std::uint64_t size = 0;
  EXPECT_EQ(Files().Size(file.handle(), &size), FileResult::kOk);
  EXPECT_EQ(size, 8u);
  char buffer[8] = {};
  EXPECT_EQ(Files().ReadAt(file.handle(), 0, buffer, 8), FileResult::kOk);
  EXPECT_EQ(std::string(buffer, 8), bytes);
  // Offset 5 skips a, CR, LF, b and NUL, so the two bytes read are 0x1A and 0xFF. The read does
  // not depend on where the previous one ended.
  EXPECT_EQ(Files().ReadAt(file.handle(), 5, buffer, 2), FileResult::kOk);
  EXPECT_EQ(std::string(buffer, 2), "\x1A\xFF");
  // The file has 8 bytes, so only one is left at offset 7. A short read must fail as a whole
  // rather than return that one byte as a success.
  EXPECT_EQ(Files().ReadAt(file.handle(), 7, buffer, 2), FileResult::kFailed);  // past the end
}

// CreateNew leaves an existing file alone; CreateOrTruncate empties it, and makes one that is
// not there. Both open what they made for reading and writing.
TEST(FileLayer, CreatesNewFilesOrEmptiesExistingOnesAsAsked) {
  testing::TempFolder folder;
  folder.Write("old", "old bytes");
  const std::string old_path = folder.WindowsPath("old");
  ScopedFile file(Files());
  EXPECT_EQ(file.CreateNew(old_path.c_str()), FileResult::kExists);
  EXPECT_FALSE(file.is_open());
  // The bytes are read back from disk because the result alone would not show that a refused
  // CreateNew had already emptied the file.
  EXPECT_EQ(testing::FilesIn(folder.path()).at("old"), "old bytes");

  ASSERT_EQ(file.CreateOrTruncate(old_path.c_str()), FileResult::kOk);
  // Starts at 1 so that a Size which returns kOk without storing anything is caught by the next
  // check.
  std::uint64_t size = 1;
  EXPECT_EQ(Files().Size(file.get(), &size), FileResult::kOk);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(Files().WriteAt(file.get(), 0, "new", 3), FileResult::kOk);
  // Closed explicitly before the folder is read back: the handle shares with nobody, so on Windows
  // the file could not be opened for reading while it is held.
  EXPECT_EQ(file.Close(), FileResult::kOk);
  EXPECT_EQ(testing::FilesIn(folder.path()).at("old"), "new");

  ASSERT_EQ(file.CreateOrTruncate(folder.WindowsPath("fresh").c_str()), FileResult::kOk);
  EXPECT_EQ(file.Close(), FileResult::kOk);
  EXPECT_EQ(testing::FilesIn(folder.path()).at("fresh"), "");
}

TEST(FileLayer, OpensOnlyPlainFilesThatExist) {
  testing::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "VER");
  for (const FileAccess access :
       {FileAccess::kReadShared, FileAccess::kReadUnshared, FileAccess::kReadWriteExclusive}) {
    EXPECT_EQ(Held(folder.WindowsPath("missing"), access).result(), FileResult::kNotFound);
    // A missing parent folder gives the same answer as a missing file, so a caller need not tell
    // the two apart.
    EXPECT_EQ(Held(folder.WindowsPath("missing") + "\\VER", access).result(),
              FileResult::kNotFound);
    // Only two answers are ruled out: kOk, and kNotFound, which would make a folder in the file's
    // place look like a free name.
    const FileResult folder_open = Held(folder.WindowsPath("VER"), access).result();
    EXPECT_NE(folder_open, FileResult::kOk);
    EXPECT_NE(folder_open, FileResult::kNotFound);
  }
  std::uint64_t size = 0;
  // Probe differs from Open on a folder: it answers only whether a plain file of that name exists,
  // so a folder counts as not found.
  EXPECT_EQ(Files().Probe(folder.WindowsPath("VER").c_str(), &size), FileResult::kNotFound);
}

// Which second open the first allows: readers that share admit readers that share, and
// nothing else admits anything, in this process or another.
TEST(FileLayer, SharesFilesOnlyAsTheirAccessSays) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", "records");
  const std::string path = folder.WindowsPath("qrvplyr.dat");
  const FileAccess kAll[] = {FileAccess::kReadShared, FileAccess::kReadUnshared,
                             FileAccess::kReadWriteExclusive};
  for (const FileAccess first : kAll) {
    for (const FileAccess second : kAll) {
      // Opened inside the inner loop so that each of the nine pairs starts with the file free. A
      // lock left over from one pair would make this open fail in the next.
      Held held(path, first);
      ASSERT_EQ(held.result(), FileResult::kOk);
      // True for one pair of the nine. For example, kReadShared then kReadUnshared is refused
      // although both only read, because the second open asks to be alone.
      const bool shared = first == FileAccess::kReadShared && second == FileAccess::kReadShared;
      EXPECT_EQ(Held(path, second).result(), shared ? FileResult::kOk : FileResult::kLocked)
          << static_cast<int>(first) << " then " << static_cast<int>(second);
    }
  }
  EXPECT_EQ(Held(path, FileAccess::kReadWriteExclusive).result(), FileResult::kOk);  // let go
}

TEST(FileLayer, ListsPlainFilesAndFoldersAndNothingElse) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", "d");
  folder.Write("QRVPLYR.IDX", "i");
  folder.Write("sub/inner", "x");
  std::filesystem::create_directories(folder.path() / "empty");
#ifndef _WIN32
  // The name must be missing from the expected list below: a FIFO is neither a plain file nor a
  // folder.
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
#endif
  // Filled beforehand to show that ListFolder replaces what the vector held instead of appending
  // to it.
  std::vector<FolderEntry> entries{{"stale", false}};
  ASSERT_EQ(Files().ListFolder(folder.WindowsPath().c_str(), &entries), FileResult::kOk);
  std::vector<std::string> seen;
  for (const FolderEntry& entry : entries) {
    seen.push_back(entry.name + (entry.is_folder ? "/" : ""));
  }
  // The layer lists in no set order. After sorting by byte value the upper-case name comes first,
  // and sub/inner must not appear, since only direct entries are listed.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"QRVPLYR.IDX", "empty/", "qrvplyr.dat", "sub/"}));
  EXPECT_EQ(Files().ListFolder(folder.WindowsPath("missing").c_str(), &entries),
            FileResult::kNotFound);
}

TEST(FileLayer, MakesOnlyNewFoldersAndRemovesOnlyEmptyOnes) {
  testing::TempFolder folder;
  folder.Write("file", "f");
  const std::string made = folder.WindowsPath("new");
  EXPECT_EQ(Files().MakeFolder(made.c_str()), FileResult::kOk);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "new"));
  EXPECT_EQ(Files().MakeFolder(made.c_str()), FileResult::kExists);
  EXPECT_EQ(Files().MakeFolder(folder.WindowsPath("file").c_str()), FileResult::kExists);
  // MakeFolder makes one level only; it does not create the missing parent.
  EXPECT_EQ(Files().MakeFolder((folder.WindowsPath("missing") + "\\new").c_str()),
            FileResult::kNotFound);

  folder.Write("new/inside", "x");
  // The refusal protects the contents: the folder has to be emptied by separate Remove calls
  // before it can go.
  EXPECT_EQ(Files().RemoveFolder(made.c_str()), FileResult::kFailed);
  EXPECT_EQ(Files().Remove((made + "\\inside").c_str()), FileResult::kOk);
  EXPECT_EQ(Files().Remove((made + "\\inside").c_str()), FileResult::kNotFound);
  EXPECT_EQ(Files().RemoveFolder(made.c_str()), FileResult::kOk);
  EXPECT_EQ(Files().RemoveFolder(made.c_str()), FileResult::kNotFound);
}

TEST(FileLayer, RenamesFilesOverFilesAndFolders) {
  testing::TempFolder folder;
  folder.Write("new", "new bytes");
  folder.Write("old", "old bytes");
  folder.Write("from/inner", "x");
  EXPECT_EQ(Files().Rename(folder.WindowsPath("new").c_str(), folder.WindowsPath("old").c_str()),
            FileResult::kOk);
  // The single entry shows both halves of the replace: the target has the new bytes and the source
  // name is gone.
  EXPECT_EQ(testing::FilesIn(folder.path()), (testing::Files{{"old", "new bytes"}}));
  EXPECT_EQ(
      Files().Rename(folder.WindowsPath("missing").c_str(), folder.WindowsPath("old").c_str()),
      FileResult::kNotFound);
  EXPECT_EQ(Files().Rename(folder.WindowsPath("from").c_str(), folder.WindowsPath("to").c_str()),
            FileResult::kOk);
  EXPECT_EQ(testing::FilesIn(folder.path() / "to"), (testing::Files{{"inner", "x"}}));
}

#ifdef _WIN32
TEST(FileLayer, WindowsOpensNoReadOnlyFileForWriting) {
  testing::TempFolder folder;
  folder.Write("qrvplyr.dat", "records");
  const std::string path = folder.WindowsPath("qrvplyr.dat");
  // Set on the file itself, so the refusal below comes from the attribute and not from another
  // handle. Both read-only accesses must still succeed.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Held(path, FileAccess::kReadWriteExclusive).result(), FileResult::kDenied);
  EXPECT_EQ(Held(path, FileAccess::kReadShared).result(), FileResult::kOk);
  EXPECT_EQ(Held(path, FileAccess::kReadUnshared).result(), FileResult::kOk);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Held(path, FileAccess::kReadWriteExclusive).result(), FileResult::kOk);
}

TEST(FileLayer, WindowsRenamesNoFileThatIsOpen) {
  testing::TempFolder folder;
  folder.Write("new", "new bytes");
  folder.Write("old", "old bytes");
  for (const char* held_name : {"new", "old"}) {
    // Holds the source in the first round and the target in the second, with the access that
    // shares the most. The second round relies on the first having renamed nothing.
    Held held(folder.WindowsPath(held_name), FileAccess::kReadShared);
    EXPECT_EQ(Files().Rename(folder.WindowsPath("new").c_str(), folder.WindowsPath("old").c_str()),
              FileResult::kLocked)
        << held_name;
  }
  EXPECT_EQ(testing::FilesIn(folder.path()),
            (testing::Files{{"new", "new bytes"}, {"old", "old bytes"}}));
}
#endif

TEST(FileLayer, GivesOneFullPathForEveryWayOfNamingAPlace) {
  testing::TempFolder folder;
  // The backup folder has to exist, because one of the spellings below passes through it and back
  // out with "..".
  std::filesystem::create_directories(folder.path() / "db" / "backup");
  std::string db;
  ASSERT_EQ(Files().FullPath(folder.WindowsPath("db").c_str(), &db), FileResult::kOk);
  // Four spellings of the same folder: a trailing backslash, a "." step, a detour through backup,
  // and the path as the test helper gives it for the platform.
  const std::string ways[] = {folder.WindowsPath("db") + "\\", folder.WindowsPath("db") + "\\.",
                              folder.WindowsPath("db") + "\\backup\\..", folder.File("db")};
  for (const std::string& way : ways) {
    std::string full;
    EXPECT_EQ(Files().FullPath(way.c_str(), &full), FileResult::kOk) << way;
    EXPECT_EQ(full, db) << way;
  }
  std::string full;
  EXPECT_EQ(Files().FullPath(folder.WindowsPath("missing").c_str(), &full), FileResult::kNotFound);
}

TEST(FileLayer, EveryCallClosesWhatItOpenedWhateverItsOutcome) {
  testing::TempFolder folder;
  folder.Write("VER", "\x0B");
  folder.Write("held", "held");
  std::filesystem::create_directories(folder.path() / "folder");
  // Opened before any count is taken, so its handle is in both the before and after figures and
  // cancels out.
  Held holder(folder.WindowsPath("held"), FileAccess::kReadWriteExclusive);
  std::vector<FolderEntry> entries;
  std::string full;
  // Shared by the open and create cases, all of which must fail, so it has to be kNoFileHandle
  // after each one. A value left by one case would also show up in those after it.
  FileHandle handle = kNoFileHandle;
  const struct {
    const char* what;
    std::function<FileResult()> call;
  } cases[] = {
      {"open of a missing file",
       [&] {
         return Files().Open(folder.WindowsPath("none").c_str(), FileAccess::kReadUnshared,
                             &handle);
       }},
      {"open of a folder",
       [&] {
         return Files().Open(folder.WindowsPath("folder").c_str(), FileAccess::kReadUnshared,
                             &handle);
       }},
      {"open of a held file",
       [&] {
         return Files().Open(folder.WindowsPath("held").c_str(), FileAccess::kReadShared, &handle);
       }},
      {"create of a file that exists",
       [&] { return Files().CreateNew(folder.WindowsPath("VER").c_str(), &handle); }},
      {"list", [&] { return Files().ListFolder(folder.WindowsPath().c_str(), &entries); }},
      {"list of a missing folder",
       [&] { return Files().ListFolder(folder.WindowsPath("none").c_str(), &entries); }},
      {"folder sync", [&] { return Files().SyncFolderOf(folder.WindowsPath("VER").c_str()); }},
      {"full path", [&] { return Files().FullPath(folder.WindowsPath().c_str(), &full); }},
  };
  for (const auto& c : cases) {
    const long before = testing::OpenHandleCount();
    // Guards the comparison below: a count that did not work and gave zero or less both times
    // would otherwise pass as equal.
    ASSERT_GT(before, 0);
    // The cast is needed because FileResult is nodiscard.
    static_cast<void>(c.call());  // whatever it answers, it leaves nothing open
    EXPECT_EQ(handle, kNoFileHandle) << c.what;
    EXPECT_EQ(testing::OpenHandleCount(), before) << c.what;
  }
}

#ifndef _WIN32
TEST(FileLayer, DoesNotWaitOnAFifo) {
  testing::TempFolder folder;
  ASSERT_EQ(mkfifo(folder.File("VER").c_str(), 0600), 0);
  const long before = testing::OpenHandleCount();
  // On POSIX a plain blocking open of a FIFO for reading waits until a writer appears. There is
  // none here, so a layer that waited would hang the test instead of failing it.
  EXPECT_EQ(Held(folder.WindowsPath("VER"), FileAccess::kReadUnshared).result(),
            FileResult::kFailed);
  EXPECT_EQ(testing::OpenHandleCount(), before);  // the FIFO opened, and was let go again
}

TEST(FileLayer, MapsBackslashesToSlashes) {
  // Only the separators change. The drive letter stays as ordinary text, so on POSIX this is a
  // relative path whose first folder is named "C:".
  EXPECT_EQ(PlatformPath("C:\\Games\\Db1\\VER"), "C:/Games/Db1/VER");
  EXPECT_EQ(PlatformPath("\\VER"), "/VER");
}
#endif

// ScopedFile closes what it holds on every way out, and once: at its end, when another is
// moved onto it, when it opens another file and at Reset; never after its handle was moved
// or released.
TEST(ScopedFile, ClosesWhatItHoldsOnEveryWayOutAndOnce) {
  // Declared before the wrapper and the ScopedFiles, which refer to it and must be destroyed
  // first.
  testing::MemoryFileLayer memory;
  FaultyFileLayer files(memory, 0);  // never fails; counts what is closed twice or never
  memory.Add("VER", "\x0B");
  memory.Add("PLYR200", "");
  {
    ScopedFile file(files);
    EXPECT_FALSE(file.is_open());
    ASSERT_EQ(file.Open("VER", FileAccess::kReadUnshared), FileResult::kOk);
    ASSERT_EQ(file.Open("PLYR200", FileAccess::kReadUnshared), FileResult::kOk);  // VER closed
    EXPECT_EQ(memory.open_count(), 1);
    // A failed open does not bring the earlier file back: PLYR200 was closed before the attempt,
    // so the count drops to 0.
    EXPECT_EQ(file.Open("missing", FileAccess::kReadUnshared), FileResult::kNotFound);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(memory.open_count(), 0);
    ASSERT_EQ(file.Open("VER", FileAccess::kReadUnshared), FileResult::kOk);
    file.Reset();
    EXPECT_EQ(memory.open_count(), 0);
  }
  {
    ScopedFile first(files);
    ASSERT_EQ(first.Open("VER", FileAccess::kReadShared), FileResult::kOk);
    ScopedFile second(std::move(first));
    // Looking at the moved-from object is deliberate: the move goes through release(), which
    // leaves kNoFileHandle behind, so its destructor closes nothing.
    EXPECT_FALSE(first.is_open());
    EXPECT_TRUE(second.is_open());
    ScopedFile third(files);
    ASSERT_EQ(third.Open("PLYR200", FileAccess::kReadShared), FileResult::kOk);
    // The assignment closes the handle held by the target before taking the other one, so the
    // count goes from two open files to one.
    third = std::move(second);  // PLYR200 closed, VER held by `third`
    EXPECT_EQ(memory.open_count(), 1);
  }  // VER closed by `third` alone
  EXPECT_EQ(memory.open_count(), 0);
  FileHandle released = kNoFileHandle;
  {
    ScopedFile file(files);
    ASSERT_EQ(file.Open("VER", FileAccess::kReadShared), FileResult::kOk);
    released = file.release();
  }
  EXPECT_EQ(memory.open_count(), 1);  // released: the caller closes it
  // Closed through the counting wrapper, not the memory layer beneath it, so that its record of
  // opens and closes balances.
  EXPECT_EQ(files.Close(released), FileResult::kOk);
  EXPECT_EQ(files.Leaks(), "");
}

// Close says what the layer said, and the handle is gone whatever it said: nothing is closed
// again at the end.
TEST(ScopedFile, CloseReportsTheLayersResultAndClosesOnlyOnce) {
  testing::MemoryFileLayer memory;
  memory.Add("VER", "\x0B");
  FaultyFileLayer files(memory, 2);  // the open is call 1, the close call 2
  // A specific failure, so the check on Close shows that the layer's own result comes through and
  // is not flattened to kFailed.
  files.failure = FileResult::kNoSpace;
  {
    ScopedFile file(files);
    ASSERT_EQ(file.Open("VER", FileAccess::kReadShared), FileResult::kOk);
    // Close lets go of the handle before it calls the layer, so even this failure leaves nothing
    // for a second Close or the destructor to try again.
    EXPECT_EQ(file.Close(), FileResult::kNoSpace);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.Close(), FileResult::kOk);  // nothing held: nothing to close
  }
  // Still 2 after a second Close and the destructor: neither reached the layer.
  EXPECT_EQ(files.calls(), 2);
  EXPECT_EQ(files.Leaks(), "");
  EXPECT_EQ(memory.open_count(), 0);
}

}  // namespace
}  // namespace qrv
