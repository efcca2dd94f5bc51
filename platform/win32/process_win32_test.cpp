// The Windows process seam's mutex as the utility takes it: owned by the calling thread from
// its creation, so that no other thread or process can take it while the utility runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>

#include "platform/process.h"

namespace qrv {
namespace {

TEST(Win32Process, TheMutexComesOwnedByTheCallingThread) {
  const std::string name = "qrv-process-win32-test-" + std::to_string(std::time(nullptr));
  const OwnedMutex owned = Installed<Process>::Default().OwnNamedMutex(name);
  ASSERT_EQ(owned.result, MutexResult::kHeld);
  ASSERT_NE(owned.handle, nullptr);
  DWORD waited = WAIT_FAILED;
  std::thread other([&] {
    const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    if (mutex == nullptr) return;
    waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  other.join();
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_TIMEOUT)) << "another thread could take it";
  // Still ours: this thread takes it again at once, as its owner.
  EXPECT_EQ(WaitForSingleObject(owned.handle, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(ReleaseMutex(owned.handle));
  CloseHandle(owned.handle);
}

}  // namespace
}  // namespace qrv
