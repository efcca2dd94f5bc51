// The platform's console: text written to a redirected standard output or error keeps its
// bytes, single-byte letters beyond ASCII included, in the order it was written.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qrv {
namespace {

TEST(Console, WritesTheBytesAsTheyStandWhereTheOutputIsRedirected) {
  // "Databases\Série A", its e-acute in the ANSI code page of western Windows.
  const std::string text = "Databases\\S\xE9rie A\n";
  ::testing::internal::CaptureStdout();
  std::fputs("before ", stdout);
  Installed<Console>::Current().Write(stdout, text);
  std::fputs("after\n", stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "before " + text + "after\n");

  ::testing::internal::CaptureStderr();
  Installed<Console>::Current().Write(stderr, text);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), text);
}

}  // namespace
}  // namespace qrv
