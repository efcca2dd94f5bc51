// The platform's process seam: the local clock, and the named mutex where platforms have them.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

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

}  // namespace
}  // namespace qrv
