// qrvdb scan run as a program: its report of a player file, its exit status, and that it
// leaves the file as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corrections/correction_table.h"
#include "isam/isam_build.h"
#include "playerdb/player_file.h"
#include "tools/qrvdb/player_layout.h"

namespace qrv {
namespace {

std::string qrvdb_program;  // from the command line

struct Outcome {
  int status;
  std::string output;
};

Outcome RunQrvdb(const std::string& arguments) {
  const std::string command = qrvdb_program + " " + arguments + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  Outcome run{-1, ""};
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ScanCommandTest : public ::testing::Test {
 protected:
  ScanCommandTest() {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  ~ScanCommandTest() override { std::filesystem::remove_all(folder); }

  void Write(const std::vector<PlayerRecord>& records) {
    ASSERT_EQ(CreateIsamFile(PlatformFileLayer(), base(), PlayerFileLayout()), kIsamOk);
    ASSERT_EQ(LoadIsamRecords(PlatformFileLayer(), base(), PlayerFileLayout(),
                              reinterpret_cast<const std::uint8_t*>(records.data()),
                              records.size() * sizeof(PlayerRecord)),
              kIsamOk);
  }
  std::string base() const { return (folder / kPlayerFileName).string(); }

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrv-scan-" + std::to_string(getpid()));
};

PlayerRecord Player(std::int16_t local_id, const CorrectionRule& rule, std::uint8_t rating) {
  PlayerRecord record;
  std::memset(&record, 0, sizeof record);
  record.local_id.set(local_id);
  record.universal_id.set(rule.universal_id);
  record.stint_type = rule.stint_type;
  EncodeU16(record.batting_line.bytes, rule.plate_appearances);
  EncodeU16(record.pitching_line.bytes, rule.batters_faced);
  record.injury_rating_a = record.injury_rating_b = record.injury_rating_c = rating;
  CopyFieldText(record.first_name, "Old\tname", kFirstNameWidth);
  CopyFieldText(record.display_name, "X. Player", kDisplayNameWidth);
  return record;
}

TEST_F(ScanCommandTest, ListsEveryFieldEachMatchedRecordWouldGetAndWritesNothing) {
  const auto rules = CorrectionTable();
  const CorrectionRule& rating_rule = rules[0];  // 26398: injury_rating_a 2
  const CorrectionRule& both_rule = rules[57];   // 30229 combined: name and injury_rating_a 3
  ASSERT_EQ(both_rule.universal_id, 30229);
  PlayerRecord unmatched = Player(5, rating_rule, 1);
  unmatched.stint_type = 1;
  Write({Player(-7, both_rule, 1), unmatched, Player(9, rating_rule, 2)});
  const std::string data_before = FileBytes(base() + ".dat");

  const Outcome tsv = RunQrvdb("scan --tsv " + base());
  EXPECT_EQ(tsv.status, 0);
  EXPECT_EQ(tsv.output,
            "-7\t30229\t3\tfirst_name\tOld\\x09name\tBramer N\n"
            "-7\t30229\t3\tinjury_rating_a\t1\t3\n"
            "9\t26398\t3\tinjury_rating_a\t2\t2\n");

  const Outcome report = RunQrvdb("scan " + folder.string());  // a database folder
  EXPECT_EQ(report.status, 0);
  EXPECT_NE(report.output.find("local_id -7  universal_id 30229  stint_type 3  display_name "
                               "\"X. Player\"\n  first_name \"Old\\x09name\" -> \"Bramer N\"\n"
                               "  injury_rating_a 1 -> 3\n"),
            std::string::npos)
      << report.output;
  EXPECT_NE(report.output.find("\n2 matching records\n"), std::string::npos) << report.output;
  EXPECT_EQ(FileBytes(base() + ".dat"), data_before);
}

TEST_F(ScanCommandTest, FailsClearlyOnWhatItCannotScan) {
  EXPECT_EQ(RunQrvdb("scan " + base()).status, 1);  // no player file there
  std::ofstream(base() + ".dat") << "not a player file";
  std::ofstream(base() + ".idx") << "not an index";
  EXPECT_EQ(RunQrvdb("scan --tsv " + base()).status, 1);
  EXPECT_EQ(RunQrvdb("scan").status, 2);
  EXPECT_EQ(RunQrvdb("scan a b").status, 2);
}

}  // namespace
}  // namespace qrv

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_command_test QRVDB\n");
    return 2;
  }
  qrv::qrvdb_program = argv[1];
  return RUN_ALL_TESTS();
}
