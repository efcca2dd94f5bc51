// The POSIX file layer's failing calls: each gives its code and leaves no descriptor open, the
// paths that open a descriptor and then fail (the lock, the cut) among them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/file_layer.h"
#include "platform/testing/open_handles.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

TEST(PosixFileLayerTest, FailingCallsLeaveNoDescriptorOpen) {
  FileLayer& files = PlatformFileLayer();
  testing::TempFolder folder;
  const std::string held = folder.Write("held", "bytes").string();
  const std::string fifo = folder.File("fifo");  // opens and locks, but cannot be cut
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = folder.File("none/file");
  FileHandle holder = kNoFileHandle;  // holds `held`, so that every other open's lock fails
  ASSERT_EQ(files.Open(held.c_str(), FileAccess::kReadWriteExclusive, &holder), FileResult::kOk);

  FileHandle handle = kNoFileHandle;
  const struct {
    const char* what;
    std::function<FileResult()> call;
    FileResult result;
  } cases[] = {
      {"open of a missing file",
       [&] { return files.Open(missing.c_str(), FileAccess::kReadShared, &handle); },
       FileResult::kNotFound},
      {"shared open of a held file",
       [&] { return files.Open(held.c_str(), FileAccess::kReadShared, &handle); },
       FileResult::kLocked},
      {"exclusive open of a held file",
       [&] { return files.Open(held.c_str(), FileAccess::kReadWriteExclusive, &handle); },
       FileResult::kLocked},
      {"create of an existing file", [&] { return files.CreateNew(held.c_str(), &handle); },
       FileResult::kExists},
      {"create in a missing folder", [&] { return files.CreateNew(missing.c_str(), &handle); },
       FileResult::kFailed},
      {"create or truncate of a held file",
       [&] { return files.CreateOrTruncate(held.c_str(), &handle); }, FileResult::kLocked},
      {"create or truncate of a fifo",
       [&] { return files.CreateOrTruncate(fifo.c_str(), &handle); }, FileResult::kFailed},
      {"folder sync of a missing folder", [&] { return files.SyncFolderOf(missing.c_str()); },
       FileResult::kFailed},
      {"folder sync", [&] { return files.SyncFolderOf(held.c_str()); }, FileResult::kOk},
  };
  const long before = testing::OpenHandleCount();
  ASSERT_GT(before, 0);
  for (const auto& c : cases) {
    handle = kNoFileHandle;
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(handle, kNoFileHandle) << c.what;
    EXPECT_EQ(testing::OpenHandleCount(), before) << c.what;
  }
  EXPECT_EQ(files.Close(holder), FileResult::kOk);
  EXPECT_EQ(testing::OpenHandleCount(), before - 1);
}

}  // namespace
}  // namespace qrv
