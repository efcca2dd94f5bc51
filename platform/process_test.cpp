// The platform's process seam: the local clock, and the named mutex where platforms have them.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/testing/open_handles.h"

namespace qrv {
namespace {

Process& Platform() {
  return Installed<Process>::Default();
}

TEST(Process, TellsTheLocalTime) {
  const std::time_t before = std::time(nullptr);
  const LocalTime now = Platform().Now();
  const std::time_t after = std::time(nullptr);
  std::tm local{};
  local.tm_year = now.year - 1900;
  local.tm_mon = now.month - 1;
  local.tm_mday = now.day;
  local.tm_hour = now.hour;
  local.tm_min = now.minute;
  local.tm_sec = now.second;
  local.tm_isdst = -1;
  const std::time_t seen = std::mktime(&local);
  EXPECT_GE(seen, before - 2);
  EXPECT_LE(seen, after + 2);
}

TEST(Process, HoldsANamedMutexWherePlatformsHaveThem) {
  const std::string name = "qrv-process-test-" + std::to_string(std::time(nullptr));
  EXPECT_EQ(Platform().HoldNamedMutex(name), MutexResult::kHeld);
#ifdef _WIN32
  EXPECT_EQ(Platform().HoldNamedMutex(name), MutexResult::kInUse);  // held: by this process
#else
  EXPECT_EQ(Platform().HoldNamedMutex(name), MutexResult::kHeld);
#endif
}

// The utility's hold of the game's mutex: owned, with its handle; a second try finds it taken
// and leaves no handle of its own open. (That the handle comes owned is seen from another
// thread in win32/process_win32_test.cpp.)
TEST(Process, OwnsANamedMutexWherePlatformsHaveThem) {
  const std::string name = "qrv-process-own-test-" + std::to_string(std::time(nullptr));
  const OwnedMutex owned = Platform().OwnNamedMutex(name);
  EXPECT_EQ(owned.result, MutexResult::kHeld);
  const long handles = testing::OpenHandleCount();
  const OwnedMutex again = Platform().OwnNamedMutex(name);
  EXPECT_EQ(testing::OpenHandleCount(), handles);
  EXPECT_EQ(again.handle, nullptr);
#ifdef _WIN32
  EXPECT_NE(owned.handle, nullptr);
  EXPECT_EQ(again.result, MutexResult::kInUse);
#else
  EXPECT_EQ(owned.handle, nullptr);
  EXPECT_EQ(again.result, MutexResult::kHeld);
#endif
}

}  // namespace
}  // namespace qrv
