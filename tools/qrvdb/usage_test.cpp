// qrvdb run as a program without a command: its help, asked for, its usage, given on a
// mistake, its version, and the usage lines of every command, each of which fits an 80-column
// console.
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

// /?, -h, help and --help print one help on standard output: what players use first, the
// developers' commands under their own heading after it.
TEST(UsageTest, HelpLeadsWithWhatPlayersUseAndEveryWayOfAskingGivesIt) {
  const testing::QrvdbRun help = RunQrvdb("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.error, "");
  const std::size_t players = help.output.find("\nFor players:\n");
  const std::size_t developers = help.output.find("\nFor developers ");
  ASSERT_NE(players, std::string::npos) << help.output;
  ASSERT_NE(developers, std::string::npos) << help.output;
  for (const char* used : {"\n  qrvdb  ", "\n  qrvdb scan ", "\n  qrvdb backups ",
                           "\n  qrvdb restore ", "\n  qrvdb /?"}) {
    const std::size_t at = help.output.find(used);
    EXPECT_TRUE(at > players && at < developers) << used;
  }
  for (const char* developing : {"create BASE", "load BASE", "verify BASE", "demo DIR",
                                 "qrvdb dump ", "qrvdb export ", "--library=engine"}) {
    const std::size_t at = help.output.find(developing);
    EXPECT_TRUE(at != std::string::npos && at > developers) << developing;
  }
  ExpectFitsTheConsole(help.output);
  for (const char* arguments : {"'/?'", "-h", "help"}) {
    const testing::QrvdbRun run = RunQrvdb(arguments);
    EXPECT_EQ(run.status, 0) << arguments;
    EXPECT_EQ(run.output, help.output) << arguments;
    EXPECT_EQ(run.error, "") << arguments;
  }
}

// An unknown command, or help with more: the usage, as a usage error.
TEST(UsageTest, AMistakePrintsTheUsageAsAnError) {
  const testing::QrvdbRun usage = RunQrvdb("frobnicate");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.output, "");
  EXPECT_EQ(usage.error.rfind("usage: qrvdb COMMAND ", 0), 0u) << usage.error;
  EXPECT_NE(usage.error.find("\n  --help | --version\n"), std::string::npos) << usage.error;
  ExpectFitsTheConsole(usage.error);
  for (const char* arguments : {"--help scan", "'/?' scan", "--Help", "-H", "scna"}) {
    const testing::QrvdbRun run = RunQrvdb(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.output, "") << arguments;
    EXPECT_EQ(run.error, usage.error) << arguments;
  }
}

// qrvdb alone from a prompt is the guided mode the help offers, never the usage: outside a
// game folder it says to run it in one or to name one, and waits for nothing.
TEST(UsageTest, AloneOutsideAGameFolderItSaysWhereToRunIt) {
  const testing::QrvdbRun alone = RunQrvdb("");
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.error, "");
  EXPECT_NE(alone.output.find("This folder is not a game folder: it holds no baseball.ini."),
            std::string::npos)
      << alone.output;
  EXPECT_NE(alone.output.find("or name that folder: qrvdb FOLDER."), std::string::npos)
      << alone.output;
  EXPECT_EQ(alone.output.find("usage"), std::string::npos) << alone.output;
  EXPECT_EQ(alone.output.find("Press Enter"), std::string::npos) << alone.output;
  ExpectFitsTheConsole(alone.output);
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
