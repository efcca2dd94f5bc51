// The guided mode and the dropped backup folder: screens of at most 79 columns, numbered
// choices, and the tool's own scan and restore behind them.
#include "tools/qrvdb/guided.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/restore_backup.h"
#include "base/ascii.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "locations/database_version.h"
#include "locations/game_folder.h"
#include "platform/console.h"
#include "platform/file_layer.h"
#include "playerdb/player_file.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/reading_options.h"
#include "tools/qrvdb/restore.h"
#include "tools/qrvdb/scan.h"

namespace qrv {
namespace {

// The widest line a screen writes, so that it fits the narrowest console window.
constexpr std::size_t kScreenWidth = 79;
// Answers longer than this are no choice; a count of that many digits would not fit a long.
constexpr std::size_t kLongestNumber = 9;
// Ctrl+Z, which ends a console's input on Windows: standard input is binary, so it arrives as
// a character of its own.
constexpr char kConsoleEndOfInput = '\x1a';

constexpr char kPressEnterToClose[] = "Press Enter to close this window";
constexpr char kInputEnded[] = "The input ended: qrvdb stops here and changes nothing more.\n";
constexpr char kGuidedTitle[] = "qrvdb: the player databases of this game folder\n\n";
constexpr char kNoGameFolderTitle[] =
    "qrvdb: looks after the player databases of a game folder\n\n";
constexpr char kDroppedTitle[] = "qrvdb: a backup of a player database\n\n";
constexpr char kMenu[] =
    "What would you like to do?\n"
    "1) See what zt2019fix would change in a database\n"
    "2) Restore a backup of a database\n"
    "3) Quit\n";
constexpr int kMenuScan = 1;
constexpr int kMenuRestore = 2;
constexpr int kMenuQuit = 3;

// `text` broken at blanks into lines of at most kScreenWidth columns, each led by `indent`
// blanks and ended by a line end; a word wider than a line stands on a line of its own.
std::string Wrapped(const std::string& text, std::size_t indent) {
  std::string lines;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && indent + line.size() + 1 + word.size() > kScreenWidth) {
      lines += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines += std::string(indent, ' ') + line + "\n";
  return lines;
}

// The player's side: answers read a line at a time from `in`, screens written to `out`.
class Conversation {
 public:
  enum class Answer { kYes, kNo, kEnded };

  Conversation(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  void Say(const std::string& text) { std::fputs(text.c_str(), out_); }
  void SayWrapped(const std::string& text, std::size_t indent = 0) { Say(Wrapped(text, indent)); }

  // Asks `prompt` until the answer is a number from 1 to `count`: that number, or 0 when the
  // input ended.
  int AskNumber(const std::string& prompt, int count) {
    for (;;) {
      Say(prompt);
      std::string answer;
      if (!ReadLine(&answer)) return 0;
      const bool digits = answer.size() <= kLongestNumber && AllDigits(answer);
      if (digits) {
        const long number = std::strtol(answer.c_str(), nullptr, 10);
        if (number >= 1 && number <= count) return static_cast<int>(number);
      }
      Say(count == 1 ? std::string("Please type 1.\n")
                     : "Please type a number from 1 to " + std::to_string(count) + ".\n");
    }
  }

  // Asks `prompt` until the answer is Y or N (either case, or yes or no).
  Answer AskYesNo(const std::string& prompt) {
    for (;;) {
      Say(prompt);
      std::string answer;
      if (!ReadLine(&answer)) return Answer::kEnded;
      answer = AsciiLower(answer);
      if (answer == "y" || answer == "yes") return Answer::kYes;
      if (answer == "n" || answer == "no") return Answer::kNo;
      Say("Please type Y or N.\n");
    }
  }

  // The last screen's end: waits for a line, or the end of the input, which ends it too.
  void WaitToClose() {
    Say(std::string("\n") + kPressEnterToClose);
    closing_ = true;  // the input may end here without a word
    std::string ignored;
    ReadLine(&ignored);
  }

  bool ended() const { return ended_; }

 private:
  // The next line of `in`, without its line end and the blanks at either end. False at the
  // end of the input (a last line without a line end still counts), after saying so.
  bool ReadLine(std::string* line) {
    // What was written so far shows before the wait, in the order it was written.
    std::fflush(out_);
    std::fflush(stdout);
    std::fflush(stderr);
    line->clear();
    int c = std::fgetc(in_);
    if (c == EOF || c == kConsoleEndOfInput) return End();
    for (; c != EOF && c != '\n'; c = std::fgetc(in_)) line->push_back(static_cast<char>(c));
    const std::size_t first = line->find_first_not_of(" \t\r");
    const std::size_t last = line->find_last_not_of(" \t\r");
    *line = first == std::string::npos ? std::string() : line->substr(first, last - first + 1);
    return true;
  }

  bool End() {
    if (!ended_ && !closing_) Say(std::string("\n") + kInputEnded);
    ended_ = true;
    std::fflush(out_);
    return false;
  }

  std::FILE* in_;
  std::FILE* out_;
  bool ended_ = false;
  bool closing_ = false;
};

// What a guided session holds for all its restores: the game's mutex, held from the first
// restore on (a second hold by this process would find it taken on Windows).
struct Session {
  Conversation& talk;
  GameMutex mutex;
};

// Says `what` the restore of the backup `named` of `database` (RestoreRequest's names) will
// do, asks `question`, and restores after a Y. Changes *status to 1 when the input ended or
// the restore failed; true when the restore ran.
bool RestoreAfterYes(Session& session, const std::string& what, const char* question,
                     const std::string& database, const std::string& named, int* status) {
  Conversation& talk = session.talk;
  talk.Say("\n");
  talk.SayWrapped(what);
  const Conversation::Answer answer = talk.AskYesNo(question);
  if (answer == Conversation::Answer::kEnded) *status = kExitFailed;
  if (answer == Conversation::Answer::kNo) talk.Say("Nothing was restored.\n");
  if (answer != Conversation::Answer::kYes) return false;
  RestoreRequest request;
  request.database = database;
  request.named = named;
  if (!session.mutex.Hold() || !IdentifyForRestore(database, &request.identity) ||
      RestoreAndSay(request) != kExitOk) {
    *status = kExitFailed;
  }
  return true;
}

// When a restore of `database` was cut short, finishing it is what any restore of it does
// first (RestoreBackup), so that is all that is offered.
bool OfferToFinish(Session& session, const std::string& database, int* status) {
  return RestoreAfterYes(session,
                         "A restore of " + Shown(database) +
                             " was cut short. It must be finished before anything else is "
                             "restored: that puts back the player files of the backup it was "
                             "restoring.",
                         "Finish that restore now? Type Y or N and press Enter: ", database, "",
                         status);
}

// Offers the restore of `backup` into `database`, saying what it will do.
bool OfferRestore(Session& session, const std::string& database, const CheckedBackup& backup,
                  int* status) {
  FileLayer& files = Installed<FileLayer>::Current();
  if (RestorePending(files, database)) return OfferToFinish(session, database, status);
  std::vector<FolderEntry> entries;
  const bool holds_files = files.ListFolder(database.c_str(), &entries) != FileResult::kOk ||
                           !PlayerFileNames(entries).empty();
  return RestoreAfterYes(
      session,
      "The restore puts the player files of " + Shown(database) + " back as the backup " +
          backup.name + " holds them (taken " + FormatLocalTime(backup.check.note.taken) + "). " +
          (holds_files ? "The player files there now are first kept as a backup of their own, "
                         "so that restoring that backup undoes this restore."
                       : "The folder holds no player file now.") +
          " Close the game and zt2019fix before you go on.",
      "Restore this backup? Type Y or N and press Enter: ", database, backup.name, status);
}

// The backups of `database`, each checked whole, newest first; false when the folder cannot
// be listed, after a line saying so (led by `indent` blanks).
bool BackupsOf(Conversation& talk, const std::string& database, std::size_t indent,
               std::vector<CheckedBackup>* backups) {
  backups->clear();
  FileLayer& files = Installed<FileLayer>::Current();
  DatabaseIdentity identity;
  FileResult listed = IdentifyDatabase(files, database, GetDatabaseVersion(database), &identity);
  if (listed == FileResult::kOk) {
    listed = ListBackups(files, database, CheckDepth::kLengths, identity, backups);
  }
  if (listed == FileResult::kOk) return true;
  talk.Say(std::string(indent, ' ') +
           (listed == FileResult::kNotFound ? "no such folder\n" : "cannot be read\n"));
  return false;
}

// The list of databases with their backups, as qrvdb backups describes them.
void ShowDatabases(Conversation& talk, const std::vector<ListedDatabase>& databases) {
  talk.Say(kGuidedTitle);
  for (std::size_t i = 0; i < databases.size(); ++i) {
    talk.Say(std::to_string(i + 1) + ") " + databases[i].folder + "\n");
    std::vector<CheckedBackup> backups;
    if (!BackupsOf(talk, databases[i].path, 4, &backups)) continue;
    if (RestorePending(Installed<FileLayer>::Current(), databases[i].path)) {
      talk.SayWrapped("A restore of this database was cut short: choose " +
                          std::to_string(kMenuRestore) + " to finish it.",
                      4);
    }
    if (backups.empty()) talk.Say("    no backup\n");
    for (const CheckedBackup& backup : backups) {
      talk.Say("    " + backup.name + "\n");
      talk.SayWrapped(DescribeBackup(backup), 6);
    }
  }
  talk.Say("\n");
}

const ListedDatabase* ChooseDatabase(Conversation& talk,
                                     const std::vector<ListedDatabase>& databases) {
  const int count = static_cast<int>(databases.size());
  const int chosen = talk.AskNumber(
      "Which database? Type its number (1 to " + std::to_string(count) + ") and press Enter: ",
      count);
  return chosen == 0 ? nullptr : &databases[chosen - 1];
}

void ShowChanges(Conversation& talk, const std::vector<ListedDatabase>& databases, int* status) {
  const ListedDatabase* database = ChooseDatabase(talk, databases);
  if (database == nullptr) return;
  talk.Say("\nWhat zt2019fix would change in " + database->folder + " (nothing is changed now):\n");
  std::fflush(nullptr);
  ReadingLibrary library(DefaultLibraryChoice());
  const int scanned =
      library.Start() ? ScanReport(JoinPath(database->path, kPlayerFileName)) : kExitFailed;
  std::fflush(nullptr);
  if (scanned != kExitOk) *status = kExitFailed;
}

// True when a restore ran.
bool ChooseRestore(Session& session, const std::vector<ListedDatabase>& databases, int* status) {
  Conversation& talk = session.talk;
  const ListedDatabase* database = ChooseDatabase(talk, databases);
  if (database == nullptr) return false;
  if (RestorePending(Installed<FileLayer>::Current(), database->path)) {
    return OfferToFinish(session, database->path, status);
  }
  std::vector<CheckedBackup> backups;
  talk.Say("\n");
  if (!BackupsOf(talk, database->path, 0, &backups)) return false;
  backups.erase(std::remove_if(backups.begin(), backups.end(),
                               [](const CheckedBackup& backup) { return !backup.check.sound(); }),
                backups.end());
  if (backups.empty()) {
    talk.SayWrapped("No backup of " + database->folder +
                    " checks out: there is nothing to restore.");
    return false;
  }
  talk.Say("Which backup of " + database->folder + "?\n");
  for (std::size_t i = 0; i < backups.size(); ++i) {
    talk.Say(std::to_string(i + 1) + ") " + backups[i].name + "\n");
    talk.SayWrapped(DescribeBackup(backups[i]), 4);
  }
  const int count = static_cast<int>(backups.size());
  const int chosen = talk.AskNumber(
      "Type its number (1 to " + std::to_string(count) + ") and press Enter: ", count);
  if (chosen == 0) return false;
  return OfferRestore(session, database->path, backups[chosen - 1], status);
}

int Guide(Session& session) {
  Conversation& talk = session.talk;
  FileLayer& files = Installed<FileLayer>::Current();
  if (!IsGameFolder(files, ".")) {
    std::string here;
    if (files.FullPath(".", &here) != FileResult::kOk) here = ".";
    talk.Say(kNoGameFolderTitle);
    talk.Say("This folder is no game folder: it holds no baseball.ini.\n");
    talk.Say("  " + here + "\n");
    talk.SayWrapped(
        "Copy qrvdb.exe into the game folder, the one holding baseball.ini, and "
        "start it there.");
    talk.WaitToClose();
    return kExitFailed;
  }
  const std::vector<ListedDatabase> databases = ListGameDatabases(".");
  if (databases.empty()) {
    talk.Say(kGuidedTitle);
    talk.SayWrapped(
        "The baseball.ini of this folder lists no database of version 11: there is "
        "nothing here that zt2019fix would change.");
    talk.WaitToClose();
    return kExitFailed;
  }

  int status = kExitOk;
  bool show_databases = true;
  for (;;) {
    if (show_databases) ShowDatabases(talk, databases);
    show_databases = false;
    talk.Say(kMenu);
    const int choice = talk.AskNumber("Type 1, 2 or 3 and press Enter: ", kMenuQuit);
    if (choice == kMenuScan) ShowChanges(talk, databases, &status);
    if (choice == kMenuRestore && ChooseRestore(session, databases, &status)) {
      talk.Say("Close this window before you start the game or zt2019fix again.\n");
      show_databases = true;
    }
    if (talk.ended()) return kExitFailed;
    if (choice == kMenuQuit) break;
    talk.Say("\n");
  }
  talk.WaitToClose();
  return status;
}

bool IsDroppedBackup(const char* argument) {
  const std::string path = WithoutTrailingSeparators(argument);
  std::vector<FolderEntry> entries;
  return IsBackupFolderName(LastPathName(path)) &&
         Installed<FileLayer>::Current().ListFolder(path.c_str(), &entries) == FileResult::kOk;
}

}  // namespace

StartMode ChooseStartMode(int argc, char** argv, const char* guided_variable) {
  if (argc == 1) {
    const bool forced = guided_variable != nullptr && std::strcmp(guided_variable, "1") == 0;
    return forced || Installed<Console>::Current().HasConsoleToItself() ? StartMode::kGuided
                                                                        : StartMode::kUsage;
  }
  if (argc == 2 && IsDroppedBackup(argv[1])) return StartMode::kDroppedBackup;
  return StartMode::kUsage;
}

int RunGuided(std::FILE* in, std::FILE* out) {
  Conversation talk(in, out);
  Session session{talk, {}};
  return Guide(session);
}

int RunDroppedBackup(const std::string& dropped, std::FILE* in, std::FILE* out) {
  FileLayer& files = Installed<FileLayer>::Current();
  Conversation talk(in, out);
  Session session{talk, {}};
  std::string backup = WithoutTrailingSeparators(dropped);
  std::string full;
  if (files.FullPath(backup.c_str(), &full) == FileResult::kOk) backup = full;
  const std::string database =
      LastSeparator(backup) == std::string::npos ? std::string(".") : HoldingFolder(backup);
  DatabaseIdentity identity;
  if (IdentifyDatabase(files, database, GetDatabaseVersion(database), &identity) !=
      FileResult::kOk) {
    identity = {"", -1};
  }
  const CheckedBackup found{LastPathName(backup),
                            CheckBackup(files, backup, CheckDepth::kWhole, identity)};

  talk.Say(kDroppedTitle);
  talk.Say("Backup:   " + found.name + "\n");
  talk.Say("Database: " + Shown(database) + "\n");
  talk.SayWrapped(DescribeBackup(found), 2);
  int status = kExitOk;
  if (found.check.sound()) {
    OfferRestore(session, database, found, &status);
  } else {
    talk.Say("It cannot be restored.\n");
  }
  if (talk.ended()) return kExitFailed;
  talk.WaitToClose();
  return status;
}

bool RunWithoutCommand(int argc, char** argv, int* status) {
  switch (ChooseStartMode(argc, argv, std::getenv(kGuidedVariable))) {
    case StartMode::kGuided:
      *status = RunGuided(stdin, stdout);
      return true;
    case StartMode::kDroppedBackup:
      *status = RunDroppedBackup(argv[1], stdin, stdout);
      return true;
    case StartMode::kUsage:
      break;
  }
  return false;
}

}  // namespace qrv
