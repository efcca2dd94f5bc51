// qrvdb demo through the installed file layer: a demo that a failing file call stops part way
// leaves none of its files or folders behind and says which file failed, in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "platform/platform_path.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/temp_folder.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/testing/told_lines.h"

namespace qrv {
namespace {

// Runs qrvdb demo ROOT; its exit status, with its standard error in *error.
int RunDemoIn(const std::string& root, std::string* error) {
  std::vector<std::string> args = {"demo", root};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = RunDemo(static_cast<int>(argv.size()), argv.data());
  *error = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  return status;
}

// Every file and folder below `folder`, by its path there.
std::vector<std::string> Contents(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    found.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Each file-layer call of the demo fails in turn, its game folder and one folder above it still
// to be made: the folder it was given then holds either the whole demo (a failure the engine
// rides over) or, with exit 1 and one line naming a file of the demo, nothing; and nothing is
// left open.
TEST(DemoCommandTest, AFailingFileCallLeavesTheWholeDemoOrNothing) {
  std::vector<std::string> whole;
  {
    testing::TempFolder folder;
    std::string error;
    ASSERT_EQ(RunDemoIn(folder.File("games") + "/demo", &error), kExitOk) << error;
    whole = Contents(folder.path());
  }
  ASSERT_EQ(whole.size(), 22u);
  long failures = 0;
  for (long n = 1;; ++n) {
    testing::TempFolder folder;
    FaultyFileLayer faulty(PlatformFileLayer(), n);
    std::string error;
    int status;
    {
      ScopedUse<FileLayer> use(faulty);
      status = RunDemoIn(folder.File("games") + "/demo", &error);
    }
    if (!faulty.faulted()) break;
    EXPECT_EQ(faulty.Leaks(), "") << "failing call " << n;
    if (status == kExitOk) {
      EXPECT_EQ(Contents(folder.path()), whole) << "failing call " << n;
      continue;
    }
    ++failures;
    EXPECT_EQ(status, kExitFailed) << "failing call " << n;
    const std::vector<std::string> messages = testing::Messages(error);
    ASSERT_EQ(messages.size(), 1u) << error;
    EXPECT_EQ(messages[0].rfind("qrvdb: demo: " + folder.File("games"), 0), 0u) << error;
    EXPECT_EQ(Contents(folder.path()), std::vector<std::string>{}) << "failing call " << n;
  }
  EXPECT_GT(failures, 30);
}

// A demo refuses a folder that holds any file it would write, and writes nothing there.
TEST(DemoCommandTest, AnExistingFileStopsItBeforeItWrites) {
  testing::TempFolder folder;
  folder.Write("Databases/Fantasy/qrvplyr.idx", "mine");
  std::string error;
  EXPECT_EQ(RunDemoIn(folder.folder(), &error), kExitFailed);
  EXPECT_EQ(error, testing::ErrorLine(folder.WindowsPath("Databases/Fantasy/qrvplyr.idx"),
                                      "exists already; nothing was written", "demo"));
  EXPECT_EQ(Contents(folder.path()), (std::vector<std::string>{"Databases", "Databases/Fantasy",
                                                               "Databases/Fantasy/qrvplyr.idx"}));
}

}  // namespace
}  // namespace qrv
