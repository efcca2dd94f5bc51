// The guided mode and the dropped backup folder as conversations with scripted answers, on a
// demo game folder: what the screens say, that a restore happens after a Y only and does what
// it said, that bad answers are asked again, and that the end of the input changes nothing;
// and which mode a start without a command picks.
#include "tools/qrvdb/guided.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/restore_backup.h"
#include "backups/testing/player_files.h"
#include "backups/testing/test_backups.h"
#include "corrections/correction_backup.h"
#include "isam/isam_build.h"
#include "platform/file_layer.h"
#include "platform/installed.h"
#include "platform/platform_path.h"
#include "platform/process.h"
#include "platform/testing/faulty_file_layer.h"
#include "platform/testing/fixed_console.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/recording_file_layer.h"
#include "platform/testing/temp_folder.h"
#include "playerdb/player_file_layout.h"
#include "tools/qrvdb/backup_commands.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

using testing::Files;
using testing::FilesIn;
using testing::PlayerFilesIn;
using testing::TempFolder;

constexpr char kBackup[] = "zt2019fix-backup-20240101-235959";
constexpr char kKept[] = "zt2019fix-backup-20240103-100000";  // what a restore keeps
constexpr char kZt2019[] = ".\\Databases\\zt2019";            // as the settings file names it

// The screens' fixed texts, as the player reads them.
constexpr char kMenu[] =
    "What would you like to do?\n"
    "1) See what zt2019fix would change in a database\n"
    "2) Restore a backup of a database\n"
    "3) Quit\n"
    "Type 1, 2 or 3 and press Enter: ";
// The question, with the list it refers to shown again just before it.
constexpr char kWhichDatabase[] =
    "\nWhich database?\n"
    "1) .\\Databases\\Fantasy\n"
    "2) .\\Databases\\League2020\n"
    "3) .\\Databases\\zt2019\n"
    "Type 1 to 3 and press Enter (0 or Enter alone: back): ";
constexpr char kWhichBackup[] =
    "\nWhich backup of .\\Databases\\zt2019?\n"
    "1) zt2019fix-backup-20240101-235959\n"
    "    taken 2024-01-01 23:59:59 before correcting 72 players; not checked yet\n"
    "Type 1 and press Enter (0 or Enter alone: back): ";
constexpr char kRestoreThis[] =
    "Restore this backup? Type Y or N and press Enter (Enter alone: N): ";
constexpr char kClose[] = "\nPress Enter to close this window";
constexpr char kEnded[] = "\nThe input ended: qrvdb stops here and changes nothing more.\n";

// The first screen of the demo game folder's databases, up to zt2019's line on its backups,
// and that line while it has kBackup alone.
constexpr char kDatabasesHead[] =
    "qrvdb: the player databases of this game folder\n"
    "\n"
    "1) .\\Databases\\Fantasy\n"
    "    no backup\n"
    "2) .\\Databases\\League2020\n"
    "    no backup\n"
    "3) .\\Databases\\zt2019\n";
constexpr char kBackupListed[] = "    1 backup, taken 2024-01-01 23:59:59\n";
// The screen once zt2019 has its one backup.
const std::string kDatabases = std::string(kDatabasesHead) + kBackupListed + "\n";

// `path` as the tool's own lines write it on this platform.
std::string Shown(const std::string& path) {
  return PlatformPath(path);
}

// What the confirmation says of restoring kBackup into zt2019.
std::string RestoreSays() {
  return "The restore puts the player files of " + Shown(kZt2019) +
         " back as the backup\n"
         "zt2019fix-backup-20240101-235959 holds them (taken 2024-01-01 23:59:59). The\n"
         "player files there now are first kept as a backup of their own, so that\n"
         "restoring that backup undoes this restore. Close the game and zt2019fix before\n"
         "you go on.\n";
}

// What the guided mode says after it put kBackup back into `database`, a paragraph's words.
std::string Restored(const std::string& database) {
  return "Restored the player files of " + Shown(database) +
         " from zt2019fix-backup-20240101-235959 (taken 2024-01-01 23:59:59). The files it "
         "replaced are kept in the backup zt2019fix-backup-20240103-100000: restoring it undoes "
         "this restore.\nClose this window before you start the game or zt2019fix again.\n";
}
constexpr char kGoOn[] = "\nPress Enter to go on\n";

// `text` with each line end, and the indent after it, as one blank: a paragraph's words,
// however it was broken into lines.
std::string Unwrapped(const std::string& text) {
  std::string words;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      words += text[i];
      continue;
    }
    words += ' ';
    while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return words;
}

// Every line of `text` fits a 79-column screen, and no screen scrolls away unread: from one
// answer to the next (a question's end, where the player presses Enter, or a "Press Enter"
// line), at most 24 lines are written, the question's own line included.
// A prompt's line ends where the player presses Enter, which a script's answers do not show:
// each piece of a line up to a prompt's end is a line of its own.
void ExpectFits(const std::string& text) {
  const char* const ends[] = {"and press Enter: ", "alone: back): ", "alone: N): ", "stop here): "};
  std::istringstream lines(text);
  std::size_t screen = 0;
  for (std::string line; std::getline(lines, line);) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = std::string::npos;
      for (const char* ending : ends) {
        const std::size_t at = line.find(ending, start);
        if (at != std::string::npos) end = std::min(end, at + std::strlen(ending));
      }
      if (end == std::string::npos) break;
      EXPECT_LE(end - start, 79u) << line;
      EXPECT_LE(++screen, 24u) << "a screen of more than 24 lines ends at: " << line;
      screen = 0;
      start = end;
    }
    if (start == line.size() && start > 0) continue;
    EXPECT_LE(line.size() - start, 79u) << line;
    ++screen;
    if (line.find("Press Enter to go on") != std::string::npos ||
        line.find("Press Enter to close") != std::string::npos) {
      EXPECT_LE(screen, 24u) << "a screen of more than 24 lines ends at: " << line;
      screen = 0;
    }
  }
}

struct Talk {
  int status;
  std::string out;  // standard output: the screens, the scan's report, the restore's outcome
  std::string err;  // standard error: the tool's error lines
};

// Every file of `folder` and of the folders in it, by path, for "nothing changed".
std::map<std::string, std::string> Everything(const std::filesystem::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all[entry.path().lexically_relative(folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

// A demo game folder, the working folder while the test runs, whose zt2019 database was
// backed up before a correction (the files then: `backed_up`) and has changed since (a player
// added: `current`). The clock stands at 2024-01-03 10:00:00.
class GuidedTest : public ::testing::Test {
 protected:
  GuidedTest() {
    std::string root = game.folder();
    std::vector<char*> argv = {const_cast<char*>("demo"), root.data()};
    ::testing::internal::CaptureStdout();
    const int made = RunDemo(2, argv.data());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(made, kExitOk);
    std::filesystem::current_path(game.path());

    process.time = {2024, 1, 1, 23, 59, 59};
    EXPECT_EQ(testing::TakeBackupOf(PlatformFileLayer(), process, kZt2019, kTakenBeforeCorrection,
                                    72, "report\n")
                  .result,
              BackupResult::kTaken);
    backed_up = PlayerFilesIn(Zt2019());
    PlayerRecord added;
    std::memset(&added, 0, sizeof added);
    added.local_id.set(9000);
    EXPECT_EQ(
        LoadIsamRecords(PlatformFileLayer(), Zt2019().string() + "/qrvplyr", PlayerFileLayout(),
                        reinterpret_cast<const std::uint8_t*>(&added), sizeof added),
        kIsamOk);
    current = PlayerFilesIn(Zt2019());
    EXPECT_NE(current, backed_up);
    process.time = {2024, 1, 3, 10, 0, 0};
  }
  ~GuidedTest() override { std::filesystem::current_path(before); }

  std::filesystem::path Zt2019() const { return game.path() / "Databases" / "zt2019"; }

  // Runs `run` with `script` as its standard input, the screens going to standard output.
  template <typename Run>
  Talk Converse(const std::string& script, Run run) {
    const std::filesystem::path input = scripts.Write("input-" + std::to_string(++runs), script);
    std::FILE* in = std::fopen(input.string().c_str(), "rb");
    EXPECT_NE(in, nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = run(in);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::fclose(in);
    return {status, out, err};
  }
  Talk Guided(const std::string& script) {
    return Converse(script, [](std::FILE* in) {
      return RunGuided(Installed<FileLayer>::Current(), Installed<Process>::Current(), in, stdout);
    });
  }
  Talk Dropped(const std::string& backup, const std::string& script) {
    return Converse(script, [&](std::FILE* in) {
      return RunDroppedBackup(Installed<FileLayer>::Current(), Installed<Process>::Current(),
                              backup, in, stdout);
    });
  }

  std::filesystem::path before = std::filesystem::current_path();
  TempFolder game;
  TempFolder scripts;
  int runs = 0;
  testing::FixedProcess process;
  ScopedUse<Process> use_process{process};
  Files backed_up, current;
};

TEST_F(GuidedTest, ListsTheDatabasesOfTheUtilityWithTheirBackupsAndQuits) {
  const auto all = Everything(game.path());
  const Talk talk = Guided("3\n\n");
  EXPECT_EQ(talk.status, kExitOk) << talk.err;
  EXPECT_EQ(talk.out, kDatabases + kMenu + kClose);
  EXPECT_EQ(talk.err, "");
  EXPECT_EQ(Everything(game.path()), all);
}

// The preview: its closing line first, then the values a screen at a time, "Press Enter for
// more" between the screens (0 stops), "Press Enter to go on" at its end, and the list again.
TEST_F(GuidedTest, ShowsWhatTheUtilityWouldChangeAScreenAtATimeAndChangesNothing) {
  const auto all = Everything(game.path());
  const Talk talk = Guided("1\n2\n\n\n\n3\n\n");
  EXPECT_EQ(talk.status, kExitOk) << talk.err;
  const std::string report =
      kDatabases + kMenu + kWhichDatabase +
      "\nWhat zt2019fix would change in .\\Databases\\League2020 (nothing is changed now):\n"
      "25 values in 25 records would change (25 records match).\n"
      "\n"
      "M. Varley (player 26398, record 2003, combined season)\n"
      "  Injury rating A: 0 -> 2\n";
  EXPECT_EQ(talk.out.substr(0, report.size()), report);
  const std::string more = "Press Enter for more (0 and Enter: stop here): ";
  std::size_t pages = 0;
  for (std::size_t at = 0; (at = talk.out.find(more, at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, 2u) << talk.out;  // 50 lines of values
  const std::string end =
      "  Injury rating A: 1 -> 2\n" + std::string(kGoOn) + kDatabases + kMenu + kClose;
  ASSERT_GE(talk.out.size(), end.size());
  EXPECT_EQ(talk.out.substr(talk.out.size() - end.size()), end) << talk.out;
  ExpectFits(talk.out);
  EXPECT_EQ(Everything(game.path()), all);

  // 0 stops the values where they are.
  const Talk stopped = Guided("1\n2\n0\n\n3\n\n");
  EXPECT_EQ(stopped.status, kExitOk) << stopped.err;
  EXPECT_NE(stopped.out.find(more + kGoOn + kDatabases), std::string::npos) << stopped.out;
  // A database without any player of the corrections says so in its one line.
  const Talk fantasy = Guided("1\n1\n\n3\n\n");
  EXPECT_NE(fantasy.out.find("(nothing is changed now):\nNothing would change: no player that "
                             "zt2019fix corrects is in this database.\n" +
                             std::string(kGoOn)),
            std::string::npos)
      << fantasy.out;
}

TEST_F(GuidedTest, RestoresTheChosenBackupAfterYesKeepingWhatItReplaced) {
  const Talk talk = Guided("2\n3\n1\ny\n\n3\n\n");
  EXPECT_EQ(talk.status, kExitOk) << talk.err;
  EXPECT_EQ(talk.out,
            kDatabases + kMenu + kWhichDatabase + kWhichBackup + "\n" + RestoreSays() +
                kRestoreThis +
                "\n"
                "Restored the player files of " +
                Shown(kZt2019) +
                " from\n"
                "zt2019fix-backup-20240101-235959 (taken 2024-01-01 23:59:59). The files it\n"
                "replaced are kept in the backup zt2019fix-backup-20240103-100000: restoring it\n"
                "undoes this restore.\n"
                "Close this window before you start the game or zt2019fix again.\n" +
                kGoOn +
                // The list again, with the new backup.
                kDatabasesHead + "    2 backups, the newest taken 2024-01-03 10:00:00\n\n" + kMenu +
                kClose);
  EXPECT_EQ(PlayerFilesIn(Zt2019()), backed_up);
  EXPECT_EQ(PlayerFilesIn(Zt2019() / kKept), current);  // the restore can be undone
  EXPECT_EQ(PlayerFilesIn(Zt2019() / kBackup), backed_up);
}

// The first screen of a game folder with four databases and six backups fits one console
// window with its menu: a line or two per database, the backups listed when one is chosen.
TEST_F(GuidedTest, TheFirstScreenOfFourDatabasesAndSixBackupsFitsTheWindow) {
  const std::filesystem::path databases = game.path() / "Databases";
  std::filesystem::create_directories(databases / "Copy");
  for (const char* name : {"qrvplyr.dat", "qrvplyr.idx", "VER"}) {
    std::filesystem::copy_file(Zt2019() / name, databases / "Copy" / name);
  }
  std::ofstream(game.path() / "baseball.ini", std::ios::binary | std::ios::app)
      << "PlayerPath6=.\\Databases\\Copy\r\n";
  const struct {
    const char* database;
    int day;
  } taken[] = {{kZt2019, 2},
               {kZt2019, 3},
               {".\\Databases\\League2020", 2},
               {".\\Databases\\League2020", 3},
               {".\\Databases\\Copy", 3}};
  for (const auto& t : taken) {
    process.time = {2024, 1, t.day, 12, 0, 0};
    EXPECT_EQ(testing::TakeBackupOf(PlatformFileLayer(), process, t.database,
                                    kTakenBeforeCorrection, 3, "report\n")
                  .result,
              BackupResult::kTaken);
  }
  const Talk talk = Guided("3\n\n");
  EXPECT_EQ(talk.status, kExitOk) << talk.err;
  const std::string screen = talk.out.substr(0, talk.out.find("Type 1, 2 or 3"));
  EXPECT_LE(std::count(screen.begin(), screen.end(), '\n') + 1, 24) << talk.out;
  EXPECT_NE(talk.out.find("3) .\\Databases\\League2020\n"
                          "    2 backups, the newest taken 2024-01-03 12:00:00\n"),
            std::string::npos)
      << talk.out;
  ExpectFits(talk.out);
}

// Where the folder holds no player file, the restore has nothing to keep, and says so.
TEST_F(GuidedTest, RestoresIntoAFolderWithoutPlayerFiles) {
  for (const auto& [name, bytes] : PlayerFilesIn(Zt2019()))
    std::filesystem::remove(Zt2019() / name);
  const Talk talk = Guided("2\n3\n1\ny\n\n3\n\n");
  EXPECT_EQ(talk.status, kExitOk) << talk.err;
  EXPECT_NE(Unwrapped(talk.out).find(
                "holds them (taken 2024-01-01 23:59:59). The folder holds no player file now. "
                "Close the game and zt2019fix before you go on. "),
            std::string::npos)
      << talk.out;
  EXPECT_EQ(PlayerFilesIn(Zt2019()), backed_up);
}

// N, and an empty answer, which is N: nothing is restored, and that stays on the screen.
TEST_F(GuidedTest, ChangesNothingAfterNo) {
  const auto all = Everything(game.path());
  for (const char* no : {"n", ""}) {
    const Talk talk = Guided("2\n3\n1\n" + std::string(no) + "\n\n3\n\n");
    EXPECT_EQ(talk.status, kExitOk) << talk.err;
    const std::string answered = RestoreSays() + kRestoreThis + "Nothing was restored.\n" + kGoOn +
                                 kDatabases + kMenu + kClose;
    ASSERT_GE(talk.out.size(), answered.size());
    EXPECT_EQ(talk.out.substr(talk.out.size() - answered.size()), answered) << no;
    EXPECT_EQ(Everything(game.path()), all);
  }
}

// Every question that a list leads to takes 0 or an empty answer as the way back, which its
// prompt says: to the first screen, with nothing to wait for.
TEST_F(GuidedTest, EveryQuestionHasAWayBack) {
  const auto all = Everything(game.path());
  for (const char* back : {"", "0"}) {
    SCOPED_TRACE(std::string("back: \"") + back + "\"");
    const std::string b = std::string(back) + "\n";
    const Talk talk = Guided("1\n" + b + "2\n" + b + "2\n3\n" + b + "3\n\n");
    EXPECT_EQ(talk.status, kExitOk) << talk.err;
    const std::string again = std::string("\n") + kDatabases + kMenu;
    EXPECT_EQ(talk.out, kDatabases + kMenu + kWhichDatabase + again + kWhichDatabase + again +
                            kWhichDatabase + kWhichBackup + again + kClose);
    EXPECT_EQ(Everything(game.path()), all);
  }
}

// Each question asked again after an answer that is none of its choices, the restore then
// done as the good answers say.
TEST_F(GuidedTest, AsksAgainAfterABadAnswer) {
  const Talk talk = Guided(
      "\n  \n0\n4\n-1\n+2\n2.\nx\n99999999999999999999\n"  // the menu
      " 2 \n"
      "3x\n03\n"              // the database (03 is 3)
      "2\nx\n1\n"             // the backup
      "yep\n1\nnein\n Y\r\n"  // the question
      "\n3\n\n");
  EXPECT_EQ(talk.status, kExitOk) << talk.err;
  auto again = [](const std::string& prompt, const std::string& please, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += prompt + please;
    return text + prompt;
  };
  const std::string menu_again =
      kDatabases + kMenu + "Please type a number from 1 to 3.\n" +
      again("Type 1, 2 or 3 and press Enter: ", "Please type a number from 1 to 3.\n", 8) +
      kWhichDatabase + "Please type a number from 1 to 3.\n" +
      "Type 1 to 3 and press Enter (0 or Enter alone: back): \nWhich backup";
  EXPECT_EQ(talk.out.substr(0, menu_again.size()), menu_again);
  const std::string backup_again =
      again("Type 1 and press Enter (0 or Enter alone: back): ", "Please type 1.\n", 2) + "\n";
  EXPECT_NE(talk.out.find(backup_again), std::string::npos) << talk.out;
  const std::string question_again =
      again(kRestoreThis, "Please type Y or N.\n", 3) + "\nRestored the player files";
  EXPECT_NE(talk.out.find(question_again), std::string::npos) << talk.out;
  EXPECT_EQ(PlayerFilesIn(Zt2019()), backed_up);
}

// The input ending at any question, or a console's Ctrl+Z: the mode stops at once, with no
// wait, status 1, and nothing changed.
TEST_F(GuidedTest, EndOfInputQuitsAndChangesNothing) {
  const auto all = Everything(game.path());
  for (const char* script :
       {"", "2\n", "2\n3\n", "2\n3\n1\n", "2\n3\n1\nmaybe\n", "2\n3\n1\n\x1a\n",
        "2\n3\n1\n\x1a\ny\n",  // nothing after a Ctrl+Z is read
        "1\n", "1\n1\n", "1\n3\n", "1\n3\n\n"}) {
    const Talk talk = Guided(script);
    EXPECT_EQ(talk.status, kExitFailed) << script;
    const std::string end = kEnded;
    ASSERT_GE(talk.out.size(), end.size()) << script;
    EXPECT_EQ(talk.out.substr(talk.out.size() - end.size()), end) << script;
    EXPECT_EQ(talk.out.find("Press Enter to close"), std::string::npos) << script;
    EXPECT_EQ(Everything(game.path()), all) << script;
  }
}

// On Windows a second hold of the game's mutex by the process that holds it finds it taken:
// the second restore of one session must still go ahead.
class MutexOnceProcess final : public ProcessWrapper {
 public:
  explicit MutexOnceProcess(testing::FixedProcess& clock) : ProcessWrapper(clock) {}
  MutexResult HoldNamedMutex(const std::string& name) override {
    for (const std::string& held : held_) {
      if (held == name) return MutexResult::kInUse;
    }
    held_.push_back(name);
    return MutexResult::kHeld;
  }

 private:
  std::vector<std::string> held_;
};

TEST_F(GuidedTest, RestoresTwiceInOneSessionWhileHoldingTheGamesMutex) {
  MutexOnceProcess windows(process);
  ScopedUse<Process> use{windows};
  // The backup, then what it replaced (the newest, first in the list): back to the start.
  const Talk talk = Guided("2\n3\n1\ny\n\n2\n3\n1\ny\n\n3\n\n");
  EXPECT_EQ(talk.status, kExitOk) << talk.err;
  EXPECT_EQ(talk.err, "");
  EXPECT_EQ(PlayerFilesIn(Zt2019()), current);
}

// A restore of zt2019 cut short after its commit (the disk lost from the call after the
// commit note's rename and its sync): the guided mode offers to finish it, as the next restore
// must, rather than the backup chosen.
TEST_F(GuidedTest, OffersToFinishARestoreCutShortBeforeAnyOther) {
  const std::string database = kZt2019;
  auto restore = [&](const std::string& backup) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = RestoreDatabase(Installed<FileLayer>::Current(),
                                       Installed<Process>::Current(), database, backup);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return status;
  };
  // A clean restore, recorded, gives the number of the commit's rename; restoring what it
  // kept, and removing that backup, puts the folder back as it was.
  RecordingFileLayer recording(PlatformFileLayer());
  {
    ScopedUse<FileLayer> use{recording};
    ASSERT_EQ(restore(kBackup), kExitOk);
  }
  const std::string note_path = database + "\\" + kRestoreCommitName;
  long commit = 1;
  for (const RecordingFileLayer::Call& call : recording.calls()) {
    if (call.op == RecordingFileLayer::Op::kRename && call.to == note_path) break;
    ++commit;
  }
  ASSERT_LE(commit, static_cast<long>(recording.calls().size()));
  ASSERT_EQ(restore(kKept), kExitOk);
  for (const auto& entry : std::filesystem::directory_iterator(Zt2019())) {
    if (entry.is_directory() && entry.path().filename() != kBackup) {
      std::filesystem::remove_all(entry.path());
    }
  }
  ASSERT_EQ(PlayerFilesIn(Zt2019()), current);
  FaultPlan plan(commit + 2, FaultPlan::Mode::kPersistent);
  FaultyFileLayer faulty(PlatformFileLayer(), plan);
  {
    ScopedUse<FileLayer> use{faulty};
    ASSERT_EQ(restore(kBackup), kExitFailed);
  }
  const std::filesystem::path note = Zt2019() / kRestoreCommitName;
  ASSERT_TRUE(std::filesystem::exists(note));
  ASSERT_NE(PlayerFilesIn(Zt2019()), backed_up);
  const auto all = Everything(game.path());

  const std::string offer =
      "A restore of " + Shown(kZt2019) +
      " was cut short. It must be finished before\n"
      "anything else is restored: that puts back the player files of the backup it was\n"
      "restoring. Close the game and zt2019fix before you go on.\n"
      "Finish that restore now? Type Y or N and press Enter (Enter alone: N): ";
  const Talk no = Guided("2\n3\nn\n\n3\n\n");
  EXPECT_EQ(no.status, kExitOk) << no.err;
  EXPECT_NE(no.out.find("3) .\\Databases\\zt2019\n"
                        "    2 backups, the newest taken 2024-01-03 10:00:00\n"
                        "    A restore of this database was cut short: choose 2 to finish it.\n"),
            std::string::npos)
      << no.out;
  EXPECT_NE(no.out.find(std::string(kWhichDatabase) + "\n" + offer + "Nothing was restored.\n"),
            std::string::npos)
      << no.out;
  EXPECT_EQ(Everything(game.path()), all);
  // The same offer for the backup dropped on the program.
  std::string full;
  ASSERT_EQ(PlatformFileLayer().FullPath(Zt2019().string().c_str(), &full), FileResult::kOk);
  const Talk dropped = Dropped((Zt2019() / kBackup).string(), "n\n\n");
  EXPECT_NE(
      Unwrapped(dropped.out)
          .find(Unwrapped("A restore of " + full +
                          " was cut short. It must be finished before anything "
                          "else is restored: that puts back the player files of the backup it was "
                          "restoring. Close the game and zt2019fix before you go on.\nFinish that "
                          "restore now? Type Y or N and press Enter (Enter alone: N): Nothing was "
                          "restored.\n" +
                          kClose)),
      std::string::npos)
      << dropped.out;
  EXPECT_EQ(Everything(game.path()), all);

  const Talk yes = Guided("2\n3\ny\n\n3\n\n");
  EXPECT_EQ(yes.status, kExitOk) << yes.err;
  EXPECT_NE(yes.out.find(offer + "\nFinished the restore of " + kBackup + " that was cut short"),
            std::string::npos)
      << yes.out;
  EXPECT_FALSE(std::filesystem::exists(note));
  EXPECT_EQ(PlayerFilesIn(Zt2019()), backed_up);
}

TEST_F(GuidedTest, OutsideAGameFolderSaysWhereToStartIt) {
  TempFolder elsewhere;
  std::filesystem::current_path(elsewhere.path());
  std::string full;
  ASSERT_EQ(PlatformFileLayer().FullPath(".", &full), FileResult::kOk);
  const Talk talk = Guided("\n");
  EXPECT_EQ(talk.status, kExitFailed);
  EXPECT_EQ(talk.out,
            "qrvdb: looks after the player databases of a game folder\n"
            "\n"
            "This folder is not a game folder: it holds no baseball.ini.\n"
            "  " +
                full +
                "\n"
                "Run qrvdb in the game folder, the one holding baseball.ini (copy qrvdb.exe\n"
                "there and start it), or name that folder: qrvdb FOLDER.\n" +
                kClose);
  EXPECT_EQ(FilesIn(elsewhere.path()), Files{});
  EXPECT_EQ(Guided("").status, kExitFailed);  // no wait at the end of the input either
}

// The description of a backup dropped on the program, up to what it says of its state.
std::string DroppedDescription(const std::string& database) {
  return "qrvdb: a backup of a player database\n"
         "\n"
         "Backup:   zt2019fix-backup-20240101-235959\n"
         "Database: " +
         database +
         "\n"
         "  taken 2024-01-01 23:59:59 before correcting 72 players; ";
}

TEST_F(GuidedTest, DroppedBackupIsDescribedAndRestoredAfterYes) {
  std::string database;
  ASSERT_EQ(PlatformFileLayer().FullPath(Zt2019().string().c_str(), &database), FileResult::kOk);
  const std::string backup = (Zt2019() / kBackup).string();
  const auto all = Everything(game.path());
  const std::string restore_says =
      "The restore puts the player files of " + database +
      " back as the backup zt2019fix-backup-20240101-235959 holds them (taken 2024-01-01 "
      "23:59:59). The player files there now are first kept as a backup of their own, so that "
      "restoring that backup undoes this restore. Close the game and zt2019fix before you go on. ";

  const Talk no = Dropped(backup + "/", "n\n\n");
  EXPECT_EQ(no.status, kExitOk) << no.err;
  const std::string described = DroppedDescription(database) + "checks out\n\n";
  ASSERT_EQ(no.out.substr(0, described.size()), described);
  EXPECT_EQ(Unwrapped(no.out.substr(described.size())),
            Unwrapped(restore_says + kRestoreThis + "Nothing was restored.\n" + kClose));
  EXPECT_EQ(Everything(game.path()), all);

  const Talk yes = Dropped(backup, "y\n\n");
  EXPECT_EQ(yes.status, kExitOk) << yes.err;
  ASSERT_EQ(yes.out.substr(0, described.size()), described);
  EXPECT_EQ(Unwrapped(yes.out.substr(described.size())),
            Unwrapped(restore_says + kRestoreThis + "\n" + Restored(database) + kClose));
  EXPECT_EQ(PlayerFilesIn(Zt2019()), backed_up);
  EXPECT_EQ(PlayerFilesIn(Zt2019() / kKept), current);
}

// A sound backup of another database, dropped where it stands in this one's folder, is told as
// that database's and never offered for restore.
TEST_F(GuidedTest, ADroppedBackupOfAnotherDatabaseIsNeverOffered) {
  const std::filesystem::path league = game.path() / "Databases" / "League2020";
  process.time = {2024, 1, 2, 0, 0, 0};
  const BackupOutcome taken = testing::TakeBackupOf(PlatformFileLayer(), process, league.string(),
                                                    kTakenBeforeCorrection, 1, "");
  ASSERT_EQ(taken.result, BackupResult::kTaken);
  const std::string name = taken.folder.substr(taken.folder.find_last_of("\\/") + 1);
  std::filesystem::copy(league / name, Zt2019() / name);
  const auto all = Everything(game.path());
  const Talk talk = Dropped((Zt2019() / name).string(), "y\n\n");
  EXPECT_EQ(talk.status, kExitOk) << talk.err;
  EXPECT_NE(Unwrapped(talk.out).find("taken of League2020, another database: not restored here"),
            std::string::npos)
      << talk.out;
  EXPECT_NE(Unwrapped(talk.out).find("It was taken of another database, League2020, so it is "
                                     "not restored here. Move it into that database's folder"),
            std::string::npos)
      << talk.out;
  EXPECT_EQ(talk.out.find("Restore this backup?"), std::string::npos) << talk.out;
  EXPECT_EQ(Everything(game.path()), all);
}

// A backup whose data file was cut short is described with what is wrong, dropped or listed,
// and never offered for restore.
TEST_F(GuidedTest, DamagedBackupIsDescribedAndNotOffered) {
  std::string database;
  ASSERT_EQ(PlatformFileLayer().FullPath(Zt2019().string().c_str(), &database), FileResult::kOk);
  const std::filesystem::path data = Zt2019() / kBackup / "qrvplyr.dat";
  std::filesystem::resize_file(data, std::filesystem::file_size(data) / 2);
  const auto all = Everything(game.path());
  const std::string damage = "does not check out: qrvplyr.dat: shorter than when it was backed up";

  const Talk dropped = Dropped((Zt2019() / kBackup).string(), "\n");
  EXPECT_EQ(dropped.status, kExitOk) << dropped.err;
  EXPECT_EQ(Unwrapped(dropped.out),
            Unwrapped(DroppedDescription(database) + damage +
                      "\n\nIt cannot be restored. Drop another backup of this database on "
                      "qrvdb.exe, or copy its qrvplyr.* files back by hand only if you know they "
                      "are whole.\n" +
                      kClose));

  const Talk listed = Guided("2\n3\n\n3\n\n");
  EXPECT_EQ(listed.status, kExitOk) << listed.err;
  EXPECT_NE(listed.out.find("3) .\\Databases\\zt2019\n"
                            "    1 backup, taken 2024-01-01 23:59:59; 1 does not check out\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find(std::string(kWhichDatabase) +
                            "\n"
                            "zt2019fix-backup-20240101-235959\n"
                            "    taken 2024-01-01 23:59:59 before correcting 72 players; does not "
                            "check out:\n"
                            "    qrvplyr.dat: shorter than when it was backed up\n"
                            "The backup of .\\Databases\\zt2019 does not check out, so none "
                            "can be restored.\nCopy a backup's qrvplyr.* files back by hand only "
                            "if you know they are whole.\n" +
                            kGoOn + kDatabasesHead),
            std::string::npos)
      << listed.out;
  EXPECT_EQ(Everything(game.path()), all);
}

// The conversations of a drop and of refusals, by what the player meets: the start, the
// script, the exit status, what the screens must say (a paragraph's words, in this order),
// what they must never say, and whether it restores zt2019's backup.
// One screen of the drop and refusal conversations: what is dropped (or nothing, for the guided
// mode in the working folder), under which process, the answers, and what must and must not
// be said.
struct DropCase {
  const char* what;
  std::string dropped;  // "" for the guided mode in the working folder
  Process* process;
  std::string script;
  int status;
  std::vector<std::string> says;
  std::vector<std::string> never;
  bool restored;
  std::string also = "";  // a second thing dropped with it, or ""
};

// The game folder of GuidedTest with the folders and files that players drop: a file, a backup
// cut short (holding a player file, as one cut short may), a folder of nothing of ours, a copy
// of zt2019 at a long path, one whose backup changed since, one whose player files are its
// backup's already, a copy of the backup out of its database's folder (in a folder whose name
// has a blank); and a process that finds the game running.
class GuidedDropTest : public GuidedTest {
 protected:
  GuidedDropTest() {
    game_running.time = process.time;
    game_running.mutex_held_elsewhere = true;
    // A folder deep enough that its paths run past a line.
    deep = game.path() / "a-folder-with-a-long-name" / "and-another-with-a-longer-one-still" / "x";
    std::filesystem::create_directories(deep);
    std::filesystem::create_directories(Zt2019() / "zt2019fix-partial-20240102-000000");
    std::filesystem::copy_file(Zt2019() / kBackup / "qrvplyr.dat",
                               Zt2019() / "zt2019fix-partial-20240102-000000" / "qrvplyr.dat");
    file = scripts.Write("notes.txt", "").string();
    // A copy of zt2019 and its backup there, its paths longer than a line.
    std::filesystem::copy(Zt2019(), deep / "zt2019", std::filesystem::copy_options::recursive);
    // And one whose backup had a byte changed: its length still checks out, its bytes do not.
    changed = game.path() / "changed" / "zt2019";
    std::filesystem::create_directories(changed.parent_path());
    std::filesystem::copy(Zt2019(), changed, std::filesystem::copy_options::recursive);
    {
      std::fstream data(changed / kBackup / "qrvplyr.dat",
                        std::ios::binary | std::ios::in | std::ios::out);
      data.seekp(700);
      data.put('\x55');
    }
    // One whose player files are its backup's already.
    again = game.path() / "again" / "zt2019";
    std::filesystem::create_directories(again.parent_path());
    std::filesystem::copy(Zt2019(), again, std::filesystem::copy_options::recursive);
    for (const auto& [name, bytes] : PlayerFilesIn(Zt2019())) std::filesystem::remove(again / name);
    for (const auto& [name, bytes] : PlayerFilesIn(Zt2019() / kBackup)) {
      std::filesystem::copy_file(Zt2019() / kBackup / name, again / name);
    }
    // The backup copied out of its database's folder.
    away = game.path() / "Desktop" / "My backups" / kBackup;
    std::filesystem::create_directories(away.parent_path());
    std::filesystem::copy(Zt2019() / kBackup, away, std::filesystem::copy_options::recursive);
    zt2019 = Zt2019().string();
    fantasy = (game.path() / "Databases" / "Fantasy").string();
  }

  // What dropping something other than a database folder says.
  std::vector<DropCase> DroppedThings() {
    return {
        {"a file",
         file,
         nullptr,
         "\n",
         kExitFailed,
         {"This is a file, not a folder: qrvdb looks after folders.",
          "Drop a backup folder (zt2019fix-backup-...), a database folder or the game folder on "
          "qrvdb.exe, or start qrvdb.exe in the game folder.",
          kClose},
         {"usage"},
         false},
        {"a backup cut short",
         (Zt2019() / "zt2019fix-partial-20240102-000000").string(),
         nullptr,
         "\n",
         kExitFailed,
         {"This is a backup that was cut short while zt2019fix or qrvdb took it: it is not whole "
          "and cannot be restored.",
          kClose},
         {"usage", "the backups of a player database", "no backup"},
         false},
        {"a backup out of its database's folder",
         away.string(),
         nullptr,
         "\n",
         kExitOk,
         {"Backup:   zt2019fix-backup-20240101-235959",
          "taken 2024-01-01 23:59:59 before correcting 72 players; checks out",
          "This backup is not in its database's folder: it was taken of zt2019",
          "qrvdb restores a backup only from inside its database's folder. Move this backup "
          "folder back into that folder, then drop it on qrvdb.exe again.",
          kClose},
         {"another database", "by hand", "Restore this backup?"},
         false},
        {"two folders at once",
         zt2019,
         nullptr,
         "\n",
         kExitFailed,
         {"2 things were given to qrvdb at once; it looks after one folder at a time, and did "
          "nothing.",
          kClose},
         {"usage", "Restore this backup?"},
         false,
         fantasy},
        {"a folder of nothing of ours",
         deep.parent_path().string(),
         nullptr,
         "\n",
         kExitFailed,
         {"This folder is not a game folder, a database folder or a backup of one", kClose},
         {},
         false},
    };
  }

  // What a database folder, the game folder and refused restores say.
  std::vector<DropCase> DatabasesAndRefusals() {
    return {
        {"a database folder, its backup restored",
         zt2019 + "/",
         nullptr,
         "1\ny\n\n",
         kExitOk,
         {"qrvdb: the backups of a player database", "Database: ", "Which backup of this database?",
          " zt2019fix-backup-20240101-235959", "Type 1 and press Enter (0 or Enter alone: back):",
          "Close the game and zt2019fix before you go on.", "Restored the player files", kClose},
         {},
         true},
        {"a backup changed since it was taken",
         changed.string(),
         nullptr,
         "1\ny\n\n",
         kExitFailed,
         // Read whole before the question: refused there, with its true cause.
         {"not checked yet", "does not check out (qrvplyr.dat: different contents",
          "It cannot be restored.",
          "Choose another backup, or copy its qrvplyr.* files back by hand only if you know they "
          "are whole.",
          kClose},
         {"Restore this backup?", "changed while", "Close this window before",
          "Press Enter to go on"},
         false},
        {"a database folder without a backup",
         fantasy,
         nullptr,
         "\n",
         kExitOk,
         {"This database has no backup, so there is nothing to restore.", kClose},
         {"Type 1", "checks out"},
         false},
        {"the game folder",
         deep.parent_path().parent_path().parent_path().string(),
         nullptr,
         "3\n\n",
         kExitOk,
         {"qrvdb: the player databases of this game folder", "3) .\\Databases\\zt2019",
          "2 backups, the newest taken 2024-01-03 10:00:00", kClose},
         {},
         false},
        {"two restores while the game runs",
         "",
         &game_running,
         "2\n3\n1\n\n2\n3\n1\n\n3\n\n",
         kExitFailed,
         // Told before the question, not after a Y.
         {"The game, zt2019fix or another qrvdb is running. Close it, then choose 2 again. Nothing "
          "was restored.",
          "What would you like to do?",
          "The game, zt2019fix or another qrvdb is running. Close it, then choose 2 again. Nothing "
          "was restored.",
          "What would you like to do?", kClose},
         {"Quorvathv11", "Close this window before", "Restore this backup?"},
         false},
        {"a backup whose files the folder holds already",
         (again / kBackup).string(),
         nullptr,
         "\n",
         kExitOk,
         {"checks out", "The player files of ",
          " are those of zt2019fix-backup-20240101-235959 "
          "already: restoring it would change nothing. Nothing was restored.",
          kClose},
         {"Restore this backup?", "The restore puts"},
         false},
        {"a database folder of version 10",
         (game.path() / "Databases" / "Classic10").string(),
         nullptr,
         "\n",
         kExitOk,
         {"qrvdb: the backups of a player database",
          "This database is of version 10: zt2019fix lists only version 11 databases and never "
          "changes this one, so it took no backup of it. There is nothing to restore here.",
          kClose},
         {"backs a database up", "Which backup"},
         false},
        {"a database folder at a long path",
         (deep / "zt2019").string(),
         nullptr,
         "1\ny\n\n",
         kExitOk,
         {"Database: ", "Restored the player files of ", "Close this window before", kClose},
         {},
         false},
    };
  }

  // Holds the conversation of `c` and checks what it said. *restored: whether zt2019's backup
  // was restored by it or a case before.
  void Converses(const DropCase& c, bool* restored) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ScopedUse<Process>> use;
    if (c.process != nullptr) use = std::make_unique<ScopedUse<Process>>(*c.process);
    const Talk talk = Converse(c.script, [&](std::FILE* in) {
      if (c.dropped.empty())
        return RunGuided(Installed<FileLayer>::Current(), Installed<Process>::Current(), in,
                         stdout);
      std::string argument = c.dropped;
      std::string also = c.also;
      char* argv[] = {const_cast<char*>("qrvdb"), argument.data(), also.data()};
      testing::FixedConsole console;
      console.to_itself = true;
      ScopedUse<Console> use_console{console};
      const StartMode mode =
          ChooseStartMode(Installed<FileLayer>::Current(), also.empty() ? 2 : 3, argv);
      if (mode == StartMode::kDroppedBackup)
        return RunDroppedBackup(Installed<FileLayer>::Current(), Installed<Process>::Current(),
                                argument, in, stdout);
      if (mode == StartMode::kDroppedSeveral) return RunDroppedSeveral(2, in, stdout);
      if (mode == StartMode::kDroppedDatabase)
        return RunDroppedDatabase(Installed<FileLayer>::Current(), Installed<Process>::Current(),
                                  argument, in, stdout);
      if (mode == StartMode::kDroppedGameFolder)
        return RunGuided(Installed<FileLayer>::Current(), Installed<Process>::Current(), in, stdout,
                         argument);
      if (mode == StartMode::kDroppedOther)
        return RunDroppedOther(Installed<FileLayer>::Current(), argument, in, stdout);
      ADD_FAILURE() << "mode " << static_cast<int>(mode);
      return -1;
    });
    EXPECT_EQ(talk.status, c.status) << talk.out << talk.err;
    EXPECT_EQ(talk.err, "");
    const std::string words = Unwrapped(talk.out);
    std::size_t at = 0;
    for (const std::string& said : c.says) {
      const std::size_t found = words.find(Unwrapped(said), at);
      EXPECT_NE(found, std::string::npos) << said << "\n" << talk.out;
      if (found != std::string::npos) at = found + said.size();
    }
    for (const std::string& unsaid : c.never) {
      EXPECT_EQ(talk.out.find(unsaid), std::string::npos) << unsaid << "\n" << talk.out;
    }
    ExpectFits(talk.out);
    *restored = *restored || c.restored;
    EXPECT_TRUE(PlayerFilesIn(Zt2019()) == (*restored ? backed_up : current));
  }

  testing::FixedProcess game_running;
  std::filesystem::path deep, changed, again, away;
  std::string file, zt2019, fantasy;
};

TEST_F(GuidedDropTest, DropsAndRefusalsSayWhatHappenedAndWhatToDo) {
  bool restored = false;  // from the case that restores on
  for (const DropCase& c : DroppedThings()) Converses(c, &restored);
  for (const DropCase& c : DatabasesAndRefusals()) Converses(c, &restored);
  EXPECT_EQ(game_running.mutexes_asked().size(), 2u);  // asked again at the second restore
}

// Which mode a start without a command picks, from the console, the environment variable
// and the one argument.
// Which mode a start without a command picks, from the arguments and the console: qrvdb alone
// and qrvdb FOLDER do from a prompt what the help says, as a double-click or a drop does; only
// a word that names nothing, typed at a prompt, is a command that is not known.
TEST(ChooseStartModeTest, AloneOrWithAFolderAsTheHelpSaysAndTheUsageForAnUnknownCommand) {
  TempFolder folder;
  const std::string backup = (folder.path() / "zt2019fix-backup-20240101-235959").string();
  const std::string other_case = (folder.path() / "ZT2019FIX-Backup-20240101-235959-2").string();
  std::filesystem::create_directories(backup);
  std::filesystem::create_directories(other_case);
  const std::string file = folder.Write("zt2019fix-backup-20240102-000000", "").string();
  // A backup cut short that holds a player file is no database.
  const std::string partial = (folder.path() / "zt2019fix-partial-20240101-000000").string();
  folder.Write("zt2019fix-partial-20240101-000000/qrvplyr.dat", "");
  const std::string database = folder.folder();
  TempFolder game_folder;
  game_folder.Write("baseball.ini", "");
  const std::string game = game_folder.folder();
  const std::string missing = (folder.path() / "zt2019fix-backup-20240103-000000").string();
  const std::string not_a_name = (folder.path() / "zt2019fix-backup-2024").string();
  std::filesystem::create_directories(not_a_name);

  const struct {
    std::vector<std::string> arguments;  // after the program's name
    bool to_itself;
    StartMode mode;
  } cases[] = {
      {{}, true, StartMode::kGuided},   // a double-click
      {{}, false, StartMode::kGuided},  // a prompt
      {{backup}, false, StartMode::kDroppedBackup},
      {{backup}, true, StartMode::kDroppedBackup},
      {{backup + "/"}, true, StartMode::kDroppedBackup},
      {{other_case}, true, StartMode::kDroppedBackup},
      {{file}, true, StartMode::kDroppedOther},  // a file of that name
      {{file}, false, StartMode::kDroppedOther},
      {{missing}, true, StartMode::kDroppedOther},
      {{missing}, false, StartMode::kDroppedOther},     // a path that names nothing
      {{not_a_name}, false, StartMode::kDroppedOther},  // an empty folder
      {{partial}, true, StartMode::kDroppedOther},
      {{database}, true, StartMode::kDroppedDatabase},
      {{database + "/"}, false, StartMode::kDroppedDatabase},
      {{game}, true, StartMode::kDroppedGameFolder},
      {{game}, false, StartMode::kDroppedGameFolder},
      {{backup, backup}, true, StartMode::kDroppedSeveral},
      {{database, game, file}, false, StartMode::kDroppedSeveral},
      // From a prompt, a word that names nothing: a command that is not known.
      {{"frobnicate"}, false, StartMode::kUsage},
      {{database, "frobnicate"}, false, StartMode::kUsage},
      {{"frobnicate"}, true, StartMode::kDroppedOther},  // dropped, it is something to tell
      {{""}, true, StartMode::kUsage},
      {{""}, false, StartMode::kUsage},
  };
  for (const auto& c : cases) {
    testing::FixedConsole console;
    console.to_itself = c.to_itself;
    ScopedUse<Console> use{console};
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "qrvdb");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    EXPECT_EQ(ChooseStartMode(Installed<FileLayer>::Current(), static_cast<int>(argv.size()),
                              argv.data()),
              c.mode)
        << (c.arguments.empty() ? "no argument" : c.arguments[0]) << ", to itself " << c.to_itself
        << ", " << c.arguments.size() << " arguments";
  }
}

// Only a window of its own waits at the end: from a prompt qrvdb ends with its last line.
TEST(OwnWindowTest, TheLastScreenWaitsOnlyInAWindowOfItsOwn) {
  for (const bool to_itself : {false, true}) {
    testing::FixedConsole console;
    console.to_itself = to_itself;
    ScopedUse<Console> use{console};
    EXPECT_EQ(OwnWindow(nullptr), to_itself);
    EXPECT_TRUE(OwnWindow("1"));
    EXPECT_EQ(OwnWindow("0"), to_itself);
  }
}

}  // namespace
}  // namespace qrv
