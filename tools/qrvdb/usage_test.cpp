// qrvdb run as a program without a command: its usage, asked for or given on a mistake, its
// version, and the usage lines of every command, each of which fits an 80-column console.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/qrvdb/testing/run_qrvdb.h"

namespace qrv {
namespace {

testing::QrvdbRun RunQrvdb(const std::string& arguments) {
  return testing::RunQrvdb(QRV_QRVDB_PROGRAM, arguments);
}

// Every line of `text` leaves the cursor inside an 80-column console: at most 79 columns.
void ExpectFitsTheConsole(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 80u) << line;
  }
}

TEST(UsageTest, HelpPrintsTheUsageAndAMistakePrintsItAsAnError) {
  const testing::QrvdbRun help = RunQrvdb("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.error, "");
  EXPECT_EQ(help.output.rfind("usage: qrvdb COMMAND ", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("\n  --help | --version\n"), std::string::npos) << help.output;
  ExpectFitsTheConsole(help.output);

  // No command, an unknown one, or --help with more: the same usage, as a usage error.
  for (const char* arguments : {"", "frobnicate", "--help scan", "--Help", "-h"}) {
    const testing::QrvdbRun run = RunQrvdb(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.output, "") << arguments;
    EXPECT_EQ(run.error, help.output) << arguments;
  }
}

TEST(UsageTest, VersionIsOneLine) {
  const testing::QrvdbRun version = RunQrvdb("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "qrvdb " QRV_EXPECTED_VERSION "\n");
  EXPECT_EQ(version.error, "");
}

TEST(UsageTest, EveryCommandsUsageFitsTheConsole) {
  for (const char* command : {"scan", "dump", "export", "create", "load", "verify", "demo",
                              "restore", "scan --tsv", "dump --library=engine"}) {
    const testing::QrvdbRun run = RunQrvdb(command);
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_NE(run.error.find("usage: qrvdb "), std::string::npos) << command << ": " << run.error;
    ExpectFitsTheConsole(run.error);
  }
}

}  // namespace
}  // namespace qrv
