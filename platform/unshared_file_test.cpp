// The platform's files without sharing: raw reads, length and seek on real files, paths
// written the Windows way, and what does not open.
#include "platform/unshared_file.h"
#include "platform/platform_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/open_handles.h"
#include "platform/testing/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace qrv {
namespace {

// One read position runs through the whole test, so each expectation depends on where the call
// before it left off.
TEST(UnsharedFile, ReadsRawBytesMeasuresAndSeeks) {
  testing::TempFolder folder;
  // The explicit length keeps the embedded zero byte, which would otherwise end the string after
  // four bytes. A text-mode read on Windows would turn "\r\n" into "\n" and take \x1A for the end
  // of the file, so either translation would show here.
  const std::string bytes("a\r\nb\0\x1A\xFFz", 8);
  folder.Write("sub/data", bytes);
  std::unique_ptr<UnsharedFile> file = OpenUnsharedFile(folder.WindowsPath("sub") + "\\data");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Length(), 8);
  char buffer[16] = {};
  // Asking for 16 bytes of an 8-byte file gives a short count, not a failure; only the next read
  // reports the end with 0.
  EXPECT_EQ(file->Read(buffer, 16), 8);
  EXPECT_EQ(std::string(buffer, 8), bytes);
  EXPECT_EQ(file->Read(buffer, 1), 0);
  // Counting from 0, offset 5 is the \x1A, so the two bytes read next are \x1A and \xFF.
  EXPECT_EQ(file->Seek(5), 5);
  EXPECT_EQ(file->Read(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "\x1A\xFF");
  EXPECT_EQ(file->Seek(100), 100);  // beyond the end, as the platform allows
  EXPECT_EQ(file->Read(buffer, 1), 0);
}

TEST(UnsharedFile, OpensNoMissingFileAndNoFolder) {
  testing::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "VER");
  EXPECT_EQ(OpenUnsharedFile(folder.WindowsPath("missing")), nullptr);
  EXPECT_EQ(OpenUnsharedFile(folder.WindowsPath("VER")), nullptr);
  // Here the folder on the way is missing too, which Windows reports with a different error than a
  // missing file.
  EXPECT_EQ(OpenUnsharedFile(folder.WindowsPath("missing") + "\\VER"), nullptr);
}

// The handle count is taken anew for each name, so a leak on one path is not blamed on the next.
TEST(UnsharedFile, EveryOpenIsClosedWhenItFailsOrItsFileGoes) {
  testing::TempFolder folder;
  folder.Write("VER", "\x0B");
  std::filesystem::create_directories(folder.path() / "folder");
  for (const char* name : {"VER", "missing", "folder"}) {
    const long before = testing::OpenHandleCount();
    // Were the count not working and stuck at 0, the comparison below would pass without proving
    // anything.
    ASSERT_GT(before, 0);
    std::unique_ptr<UnsharedFile> file = OpenUnsharedFile(folder.WindowsPath(name));
    EXPECT_EQ(file != nullptr, std::string(name) == "VER") << name;
    // Closes the file for "VER" before the handles are counted again; for the other two the
    // pointer is already null and this does nothing.
    file.reset();
    EXPECT_EQ(testing::OpenHandleCount(), before) << name;
  }
}

#ifdef _WIN32
// Opens an existing file for reading, with `share` naming what other handles may do meanwhile.
// Failure gives INVALID_HANDLE_VALUE, not null, and the caller closes the handle.
HANDLE OpenShared(const std::string& path, DWORD share) {
  return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(UnsharedFile, AFileThatAnotherHandleHoldsDoesNotOpen) {
  testing::TempFolder folder;
  folder.Write("VER", "\x0B");
  const std::string path = folder.WindowsPath("VER");
  // This handle lets others read and write, so a refusal can only come from our side sharing
  // nothing while it already has read access.
  const HANDLE other = OpenShared(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenUnsharedFile(path), nullptr);
  CloseHandle(other);

  // And while we hold it, nobody else opens it, not even to read.
  std::unique_ptr<UnsharedFile> file = OpenUnsharedFile(path);
  ASSERT_NE(file, nullptr);
  const HANDLE refused = OpenShared(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_EQ(refused, INVALID_HANDLE_VALUE);
  // Checks the reason as well, since a missing file would also give an invalid handle.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Once our handle is gone the same path opens, which shows that the handle caused the refusal.
  file.reset();
  const HANDLE after = OpenShared(path, FILE_SHARE_READ);
  EXPECT_NE(after, INVALID_HANDLE_VALUE);
  CloseHandle(after);
}
#else
// A plain blocking open of a FIFO for reading waits until a writer comes, so an Open that did that
// would hang this test instead of failing it.
TEST(UnsharedFile, DoesNotWaitOnAFifo) {
  testing::TempFolder folder;
  const std::string fifo = (folder.path() / "VER").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const long before = testing::OpenHandleCount();
  EXPECT_EQ(OpenUnsharedFile(folder.WindowsPath("VER")), nullptr);
  EXPECT_EQ(testing::OpenHandleCount(), before);  // the FIFO opened, and was let go again
}

TEST(UnsharedFile, MapsBackslashesToSlashes) {
  EXPECT_EQ(PlatformPath("C:\\Games\\Db1\\VER"), "C:/Games/Db1/VER");
  EXPECT_EQ(PlatformPath("\\VER"), "/VER");
}
#endif

}  // namespace
}  // namespace qrv
