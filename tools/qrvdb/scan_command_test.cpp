// qrvdb scan run as a program: its report of a player file, its exit status, and that it
// leaves the file as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corrections/correction_table.h"
#include "platform/testing/temp_folder.h"
#include "playerdb/player_file.h"
#include "playerdb/player_file_layout.h"
#include "tools/qrvdb/testing/run_qrvdb.h"
#include "tools/qrvdb/testing/told_lines.h"

namespace qrv {
namespace {

std::string qrvdb_program;  // from the command line

using Outcome = testing::QrvdbRun;
using testing::FileBytes;

Outcome RunQrvdb(const std::string& arguments) {
  return testing::RunQrvdb(qrvdb_program, arguments);
}

class ScanCommandTest : public ::testing::Test {
 protected:
  void Write(const std::vector<PlayerRecord>& records) {
    ASSERT_EQ(CreatePlayerFile(PlatformFileLayer(), base(), records), kIsamOk);
  }
  std::string base() const { return (folder / "qrvplyr").string(); }

  testing::TempFolder temp;
  const std::filesystem::path folder = temp.path();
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

  // Only what would change: -7 would get both its fields, 9 holds its rule's rating already.
  const std::string changing =
      "X. Player (player 30229, record -7, combined season)\n"
      "  First name: \"Old\\x09name\" -> \"Bramer N\"\n"
      "    (shortened on purpose, as the published corrections give it)\n"
      "  Injury rating A: 1 -> 3\n";
  const Outcome report = RunQrvdb("scan " + folder.string());  // a database folder
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.output, changing + "2 values in 1 record would change (2 records match).\n");
  // --all shows the values that are right already too.
  const Outcome all = RunQrvdb("scan --all " + folder.string());
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.output, changing +
                            "X. Player (player 26398, record 9, combined season)\n"
                            "  Injury rating A: 2 -> 2\n"
                            "2 values in 1 record would change (2 records match).\n");
  EXPECT_EQ(FileBytes(base() + ".dat"), data_before);
}

// The readable report ends with what would change: how many values in how many records, and how
// many records match; a database with nothing to change says so in its one line. --tsv prints
// the field lines only, as before.
TEST_F(ScanCommandTest, EndsTheReportWithWhatWouldChange) {
  const auto rules = CorrectionTable();
  const CorrectionRule& rating_rule = rules[0];  // 26398: injury_rating_a 2
  const CorrectionRule& both_rule = rules[57];   // 30229 combined: name and injury_rating_a 3
  PlayerRecord corrected_both = Player(-7, both_rule, 3);
  CopyFieldText(corrected_both.first_name, "Bramer N", kFirstNameWidth);
  // The name's text is the rule's, but bytes after its end are not: the utility would still
  // write the field.
  PlayerRecord stale_name_bytes = corrected_both;
  std::memset(stale_name_bytes.first_name + 9, 'x', kFirstNameWidth - 9);
  PlayerRecord unmatched = Player(5, rating_rule, 1);
  unmatched.stint_type = 1;

  const struct {
    const char* what;
    std::vector<PlayerRecord> records;
    std::string ending;  // the report's last line
    bool whole;          // the report is that line alone
  } cases[] = {
      {"uncorrected",
       {Player(-7, both_rule, 1), Player(9, rating_rule, 1), unmatched},
       "3 values in 2 records would change (2 records match).\n",
       false},
      {"one field",
       {Player(9, rating_rule, 1), Player(12, rating_rule, 2)},
       "1 value in 1 record would change (2 records match).\n",
       false},
      {"corrected",
       {corrected_both, Player(9, rating_rule, 2), unmatched},
       "Nothing would change: the database is already corrected (2 records match).\n",
       true},
      {"name bytes after its end",
       {stale_name_bytes},
       "1 value in 1 record would change (1 record matches).\n",
       false},
      {"no match",
       {unmatched},
       "Nothing would change: no player that zt2019fix corrects is in this database.\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(base() + ".dat");
    std::filesystem::remove(base() + ".idx");
    Write(c.records);
    const Outcome report = RunQrvdb("scan " + base());
    EXPECT_EQ(report.status, 0) << report.error;
    const std::string lines = "\n" + report.output;
    ASSERT_GE(lines.size(), c.ending.size() + 1);
    EXPECT_EQ(lines.substr(lines.size() - c.ending.size() - 1), "\n" + c.ending) << lines;
    if (c.whole) {
      EXPECT_EQ(report.output, c.ending);
    }
    const Outcome tsv = RunQrvdb("scan --tsv " + base());
    EXPECT_EQ(tsv.output.find("would change"), std::string::npos) << tsv.output;
    EXPECT_EQ(tsv.output.find("match"), std::string::npos) << tsv.output;
  }
}

// A database that the utility never lists (another version, a legacy one) is said to be one,
// and nothing more: no value "would change" there, and a legacy folder without a player file
// gives no error after it. --tsv still lists its matches, for tools.
TEST_F(ScanCommandTest, SaysOnlyThatTheUtilityNeverListsADatabaseOfAnotherVersion) {
  Write({Player(9, CorrectionTable()[0], 1)});
  std::ofstream(folder / "VER", std::ios::binary) << '\x0a';
  const Outcome report = RunQrvdb("scan --all " + folder.string());
  EXPECT_EQ(report.status, 0) << report.error;
  EXPECT_EQ(report.output,
            "This database is of version 10: zt2019fix lists only version 11 databases and\n"
            "  changes nothing here.\n");
  EXPECT_EQ(RunQrvdb("scan --tsv " + base()).output, "9\t26398\t3\tinjury_rating_a\t1\t2\n");

  testing::TempFolder legacy;
  std::ofstream(legacy.path() / "VER", std::ios::binary) << '\x04';
  const Outcome old = RunQrvdb("scan " + legacy.folder());
  EXPECT_EQ(old.status, 0) << old.error;
  EXPECT_EQ(old.error, "");
  EXPECT_EQ(old.output.rfind("This database is of version 4: ", 0), 0u) << old.output;
}

// What cannot be scanned is said in a player's words, with the file, the next step and the
// library's code: a mistyped folder, a folder without player files, a damaged player file.
TEST_F(ScanCommandTest, FailsClearlyOnWhatItCannotScan) {
  const Outcome nope = RunQrvdb("scan " + (folder / "Nope").string());
  EXPECT_EQ(nope.status, 1);
  EXPECT_EQ(nope.error, testing::ErrorLine((folder / "Nope").string(),
                                           "there is no folder or player file of this name: "
                                           "check the name; qrvdb scan takes the game folder or "
                                           "a database folder, as .\\Databases\\zt2019"));
  const Outcome empty = RunQrvdb("scan " + folder.string());  // no player file there
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.error, testing::ErrorLine(base(),
                                            "there is no player file here (qrvplyr.dat and "
                                            "qrvplyr.idx): check the folder's name; name the game "
                                            "folder or a database folder, as .\\Databases\\zt2019 "
                                            "(code 206)"));
  std::ofstream(base() + ".dat") << "not a player file";
  std::ofstream(base() + ".idx") << "not an index";
  const Outcome damaged = RunQrvdb("scan " + base());
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(testing::Messages(damaged.error)[0].find(
                ": the player file is damaged, or is not a player file of Quorvath 11: restore a "
                "backup of this database (qrvdb backups lists them) (code 2"),
            std::string::npos)
      << damaged.error;
  EXPECT_EQ(damaged.error.find("ctreestd.dll"), std::string::npos) << damaged.error;
  EXPECT_EQ(RunQrvdb("scan --tsv " + base()).status, 1);
  EXPECT_EQ(RunQrvdb("scan").status, 2);
  EXPECT_EQ(RunQrvdb("scan a b").status, 2);
}

// The reading commands take their options in any order anywhere after the command's name;
// an unknown option, and the game's library in a build that has only our engine, are usage
// errors whose first line says why.
TEST_F(ScanCommandTest, ReadingCommandsTakeTheirOptionsInAnyOrder) {
  const auto rules = CorrectionTable();
  const PlayerRecord player = Player(4, rules[0], 1);
  Write({player});
  const std::string record(reinterpret_cast<const char*>(&player), sizeof player);
  const std::string tsv = "4\t26398\t3\tinjury_rating_a\t1\t2\n";
  const std::string dump =
      "local_id=4 universal_id=26398 stint_type=3 first_name=\"Old\\x09name\" "
      "display_name=\"X. Player\" injury_rating_a=1 injury_rating_b=1 injury_rating_c=1 "
      "plate_appearances=" +
      std::to_string(rules[0].plate_appearances) +
      " batters_faced=" + std::to_string(rules[0].batters_faced) + "\n";
  const std::string b = base();
  const struct {
    std::string arguments;
    int status;
    std::string output;  // standard output, exactly
    std::string reason;  // the start of standard error's first line
  } cases[] = {
      {"scan --tsv --library=engine " + b, 0, tsv, ""},
      {"scan --library=engine --tsv " + b, 0, tsv, ""},
      {"scan " + b + " --tsv", 0, tsv, ""},
      {"scan --tsv --tsv " + b, 0, tsv, ""},
      {"dump --library=engine " + b, 0, dump, ""},
      {"export " + b + " --library=engine -", 0, record, ""},
      {"scan --library=game " + b, 2, "",
       "qrvdb: scan: --library=game: this qrvdb reads only our engine's files: the game's "
       "ctreestd.dll is a 32-bit Windows library"},
      {"dump --library=game " + b, 2, "", "qrvdb: dump: --library=game: "},
      {"export --library=game " + b + " -", 2, "", "qrvdb: export: --library=game: "},
      {"scan --library=other " + b, 2, "", "qrvdb: scan: --library=other: the library is game"},
      {"scan --library " + b, 2, "", "qrvdb: scan: unknown option --library\n"},
      {"scan --verbose --tsv " + b, 2, "", "qrvdb: scan: unknown option --verbose\n"},
      {"scan -t " + b, 2, "", "qrvdb: scan: unknown option -t\n"},
      {"dump --tsv " + b, 2, "", "qrvdb: dump: unknown option --tsv\n"},
      {"dump --library=engine", 2, "", "usage: qrvdb dump "},
      {"scan --tsv", 2, "", "usage: qrvdb scan "},
      {"create --library=engine " + b + "x", 2, "", "usage: qrvdb create BASE\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = RunQrvdb(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.error;
    EXPECT_EQ(run.output, c.output) << c.arguments;
    const std::vector<std::string> said = testing::Messages(run.error);
    EXPECT_EQ((said.empty() ? std::string() : said[0] + "\n").substr(0, c.reason.size()), c.reason)
        << c.arguments;
    if (c.status == 2 && c.reason.rfind("usage:", 0) != 0) {
      EXPECT_NE(run.error.find("\nusage: qrvdb "), std::string::npos) << c.arguments;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(b + "x.dat"));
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
