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
constexpr char kDroppedDatabaseTitle[] = "qrvdb: the backups of a player database\n\n";
constexpr char kMenu[] =
    "What would you like to do?\n"
    "1) See what zt2019fix would change in a database\n"
    "2) Restore a backup of a database\n"
    "3) Quit\n";
constexpr int kMenuScan = 1;
constexpr int kMenuRestore = 2;
constexpr int kMenuQuit = 3;

// `text` broken at blanks into lines of at most kScreenWidth columns, each led by `indent`
// blanks and ended by a line end. A word wider than a line (a long path) is broken after a
// separator (\ or /) where one fits, else at the line's end, and its rest continues on lines
// led by two blanks more, which shows them for a continuation.
std::string Wrapped(const std::string& text, std::size_t indent) {
  std::string lines;
  std::string line;
  std::size_t line_indent = indent;
  auto flush = [&] {
    if (!line.empty()) lines += std::string(line_indent, ' ') + line + "\n";
    line.clear();
    line_indent = indent;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line_indent + line.size() + 1 + word.size() > kScreenWidth) flush();
    if (!line.empty()) {
      line += " " + word;
      continue;
    }
    // A line of its own, broken as often as it takes.
    while (line_indent + word.size() > kScreenWidth) {
      const std::size_t room = kScreenWidth - line_indent;
      const std::size_t separator = word.find_last_of("\\/", room - 1);
      const std::size_t cut =
          separator == std::string::npos || separator == 0 ? room : separator + 1;
      lines += std::string(line_indent, ' ') + word.substr(0, cut) + "\n";
      word.erase(0, cut);
      line_indent = indent + 2;
    }
    line = word;
  }
  flush();
  return lines;
}

// The player's side: answers read a line at a time from `in`, screens written to `out`.
class Conversation {
 public:
  enum class Answer { kYes, kNo, kEnded };

  Conversation(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  void Say(const std::string& text) { Print(out_, text); }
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

  // Keeps a result on the screen until Enter: false when the input ended instead.
  bool WaitToGoOn() {
    Say("\nPress Enter to go on");
    std::string ignored;
    const bool read = ReadLine(&ignored);
    if (read) Say("\n");
    return read;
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
// restore on (a second hold by this process would find it taken on Windows), and how the
// player asks for a restore again after a refusal.
struct Session {
  Conversation& talk;
  const char* again;  // "choose 2 again", "drop it on qrvdb.exe again"
  GameMutex mutex;
};

constexpr char kNothingRestored[] = "Nothing was restored.";
constexpr char kDamagedNextStep[] =
    "Choose another backup, or copy its qrvplyr.* files back by hand only if you know they are "
    "whole.";
constexpr char kCloseBeforeStarting[] =
    "Close this window before you start the game or zt2019fix again.\n";
constexpr char kCloseTheGame[] = "Close the game and zt2019fix before you go on.";

// `text` with its first letter in upper case.
std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] -= 'a' - 'A';
  return text;
}

// "zt2019 (version 11)": a database as a note or the disk tells it.
std::string DatabaseWords(const DatabaseIdentity& identity) {
  std::string text = identity.name.empty() ? std::string("an unnamed database") : identity.name;
  if (identity.version >= 0) text += " (version " + std::to_string(identity.version) + ")";
  return text;
}

// "zt2019fix-backup-...: the data file is shorter..." with the file at fault, if any.
std::string ProblemWords(BackupProblem problem, const std::string& file) {
  const std::string text = BackupProblemText(problem);
  return file.empty() ? text : file + ": " + text;
}

// The player's words for the outcome of a restore of `request`: what happened, then what to
// do. *changed is set when the player files changed (a restore done or finished).
std::string RestoreWords(const Session& session, const RestoreRequest& request,
                         const RestoreOutcome& outcome, bool* changed) {
  const std::string database = Shown(request.database);
  const std::string name = LastPathName(outcome.backup);
  const std::string path = Shown(outcome.path);
  const std::string again = std::string(session.again);
  *changed = false;
  switch (outcome.result) {
    case RestoreResult::kRestored:
      *changed = true;
      return "Restored " + std::to_string(outcome.files) + " player file" +
             (outcome.files == 1 ? "" : "s") + " of " + database + " from " + name + " (taken " +
             FormatLocalTime(outcome.note.taken) + "). " +
             (outcome.kept.empty()
                  ? "The folder held no player file before."
                  : "The files it replaced are kept in the backup " + LastPathName(outcome.kept) +
                        ": restoring it undoes this restore.");
    case RestoreResult::kFinished:
      *changed = true;
      return "Finished the restore of " + name + " that was cut short: " + database +
             " holds its player files again." +
             (!outcome.changed_kept.empty()
                  ? " The player files as they were before it finished are kept in the backup " +
                        LastPathName(outcome.changed_kept) + "."
              : !outcome.kept.empty() ? " The files it replaced are kept in the backup " +
                                            LastPathName(outcome.kept) + "."
                                      : std::string());
    case RestoreResult::kAlreadyHolds:
      return "The player files of " + database + " are those of " + name +
             " already: nothing was restored.";
    case RestoreResult::kNoSuchFolder:
      return "The folder " + path + " is not there any more. " + kNothingRestored;
    case RestoreResult::kFolderUnreadable:
      return "The folder " + path + " cannot be read. " + kNothingRestored;
    case RestoreResult::kCommitUnreadable:
      return "A restore of " + database + " was cut short, and its note " + path +
             " cannot be read. " + kNothingRestored;
    case RestoreResult::kNoBackup:
    case RestoreResult::kNoCorrectionBackup:
    case RestoreResult::kNoSuchBackup:
      return "That backup is not there any more. " + std::string(kNothingRestored);
    case RestoreResult::kOnlyElsewhere:
      return "The backups of " + database + " were taken at another place; the newest is " + name +
             ", taken at " + Shown(outcome.note.identity.place) +
             ". Choose it by its number to restore it. " + kNothingRestored;
    case RestoreResult::kNoteUnreadable:
      return "The note of the backup " + path + " " + BackupProblemText(outcome.problem) + ". " +
             kNothingRestored +
             " Move that backup folder out of the database folder, "
             "then " +
             again + ".";
    case RestoreResult::kIsDatabaseFolder:
    case RestoreResult::kNotInDatabaseFolder:
    case RestoreResult::kNotABackupFolder:
      return path + " is not a backup of " + database + ". " + kNothingRestored;
    case RestoreResult::kUnsound:
      return "The backup " + name + " does not check out (" +
             ProblemWords(outcome.problem, outcome.problem_file) + "). " + kNothingRestored + " " +
             kDamagedNextStep;
    case RestoreResult::kOtherDatabase:
      return "The backup " + name + " was taken of another database, " +
             DatabaseWords(NoteDatabase(outcome.note)) + ", not of " +
             DatabaseWords(request.identity) + ". " + kNothingRestored;
    case RestoreResult::kPlayerFileIsAFolder:
      return path + " is a folder, not a player file. Move it out of the database folder, then " +
             again + ". " + kNothingRestored;
    case RestoreResult::kPlayerFileInUse:
      return path +
             " is open in another program. Close the game, zt2019fix and any program "
             "that uses it, then " +
             again + ". " + kNothingRestored;
    case RestoreResult::kPlayerFileReadOnly:
      return path +
             " cannot be written: it is read-only, or on a drive that cannot be written. Clear "
             "its read-only attribute, or copy the game folder to a drive that can be written, "
             "then " +
             again + ". " + kNothingRestored;
    case RestoreResult::kPlayerFileUnopenable:
      return path + " cannot be opened. " + kNothingRestored;
    case RestoreResult::kPathTooLong:
      return path +
             " would be a longer path than Windows takes: move the game folder to a "
             "shorter path. " +
             kNothingRestored;
    case RestoreResult::kCannotFinish:
      return "A restore of " + database + " was cut short and cannot be finished yet (" +
             CauseOf(outcome) + "). Nothing was replaced. " + Capitalised(NextStep(outcome)) +
             ", then " + again + ".";
    case RestoreResult::kCutShort:
      *changed = true;  // some player files may be the backup's already
      return "The restore was cut short (" + CauseOf(outcome.cause) + "). Put that right, then " +
             again + " to finish it." +
             (outcome.kept.empty() ? std::string()
                                   : " The files it replaces are kept in the backup " +
                                         LastPathName(outcome.kept) + ".");
    case RestoreResult::kCopyFailed:
    case RestoreResult::kCannotKeep:
    case RestoreResult::kCannotStart:
      return "The restore could not be done (" + CauseOf(outcome) + "). " + kNothingRestored;
  }
  return "The restore could not be done. " + std::string(kNothingRestored);
}

// Holds the game's mutex, identifies `database` and restores the backup `named` of it
// (RestoreRequest's names), saying the outcome in the player's words; after a restore that
// changed the player files, the advice to close this window first. False when it failed.
bool RestoreAndTell(Session& session, const std::string& database, const std::string& named) {
  Conversation& talk = session.talk;
  talk.Say("\n");
  const MutexResult mutex = session.mutex.Take();
  if (mutex != MutexResult::kHeld) {
    talk.SayWrapped(mutex == MutexResult::kInUse
                        ? "The game, zt2019fix or another qrvdb is running. Close it, then " +
                              std::string(session.again) + ". " + kNothingRestored
                        : "Whether the game, zt2019fix or another qrvdb is running cannot be "
                          "checked. " +
                              std::string(kNothingRestored));
    return false;
  }
  FileLayer& files = Installed<FileLayer>::Current();
  RestoreRequest request;
  request.database = database;
  request.named = named;
  if (IdentifyFolder(database, &request.identity) != FileResult::kOk) {
    talk.SayWrapped("The folder " + Shown(database) + " cannot be read. " + kNothingRestored);
    return false;
  }
  const RestoreOutcome outcome = RestoreBackup(files, Installed<Process>::Current(), request);
  bool changed = false;
  talk.SayWrapped(RestoreWords(session, request, outcome, &changed));
  if (changed) talk.Say(kCloseBeforeStarting);
  return outcome.result == RestoreResult::kRestored || outcome.result == RestoreResult::kFinished ||
         outcome.result == RestoreResult::kAlreadyHolds;
}

// What RestoreAfterYes did.
enum class Asked { kNo, kRestored, kFailed };

// Says `what` the restore of the backup `named` of `database` will do, asks `question`, and
// restores after a Y. Changes *status to 1 when the input ended or the restore failed.
Asked RestoreAfterYes(Session& session, const std::string& what, const char* question,
                      const std::string& database, const std::string& named, int* status) {
  Conversation& talk = session.talk;
  talk.Say("\n");
  talk.SayWrapped(what + " " + kCloseTheGame);
  const Conversation::Answer answer = talk.AskYesNo(question);
  if (answer == Conversation::Answer::kEnded) *status = kExitFailed;
  if (answer == Conversation::Answer::kNo) talk.Say(std::string(kNothingRestored) + "\n");
  if (answer != Conversation::Answer::kYes) return Asked::kNo;
  if (RestoreAndTell(session, database, named)) return Asked::kRestored;
  *status = kExitFailed;
  return Asked::kFailed;
}

// When a restore of `database` was cut short, finishing it is what any restore of it does
// first (RestoreBackup), so that is all that is offered.
Asked OfferToFinish(Session& session, const std::string& database, int* status) {
  return RestoreAfterYes(session,
                         "A restore of " + Shown(database) +
                             " was cut short. It must be finished before anything else is "
                             "restored: that puts back the player files of the backup it was "
                             "restoring.",
                         "Finish that restore now? Type Y or N and press Enter: ", database, "",
                         status);
}

// Offers the restore of `listed` into `database`, saying what it will do, once the backup has
// been read whole: one that does not check out is refused before the question, with its cause.
Asked OfferRestore(Session& session, const std::string& database, const CheckedBackup& listed,
                   const DatabaseIdentity& identity, int* status) {
  FileLayer& files = Installed<FileLayer>::Current();
  if (RestorePending(files, database)) return OfferToFinish(session, database, status);
  const CheckedBackup backup =
      listed.check.checked_whole()
          ? listed
          : CheckedBackup{listed.name, CheckBackup(files, JoinPath(database, listed.name),
                                                   CheckDepth::kWhole, identity)};
  if (!backup.check.sound()) {
    session.talk.Say("\n");
    session.talk.SayWrapped("The backup " + backup.name + " does not check out (" +
                            ProblemWords(backup.check.problem, backup.check.problem_file) +
                            "). It cannot be restored. " + kDamagedNextStep);
    *status = kExitFailed;
    return Asked::kFailed;
  }
  std::vector<FolderEntry> entries;
  const bool holds_files = files.ListFolder(database.c_str(), &entries) != FileResult::kOk ||
                           !PlayerFileNames(entries).empty();
  const std::string elsewhere =
      backup.check.origin == BackupOrigin::kTakenElsewhere
          ? "This backup was taken at another place, " + Shown(backup.check.note.identity.place) +
                ": another install's database of the same name, or this one before its game "
                "folder moved. "
          : std::string();
  return RestoreAfterYes(
      session,
      elsewhere + "The restore puts the player files of " + Shown(database) +
          " back as the backup " + backup.name + " holds them (taken " +
          FormatLocalTime(backup.check.note.taken) + "). " +
          (holds_files ? "The player files there now are first kept as a backup of their own, "
                         "so that restoring that backup undoes this restore."
                       : "The folder holds no player file now."),
      "Restore this backup? Type Y or N and press Enter: ", database, backup.name, status);
}

// The backups of `database`, each checked whole, newest first; false when the folder cannot
// be listed, after a line saying so (led by `indent` blanks).
bool BackupsOf(Conversation& talk, const std::string& database, std::size_t indent,
               std::vector<CheckedBackup>* backups) {
  backups->clear();
  FileLayer& files = Installed<FileLayer>::Current();
  DatabaseIdentity identity;
  FileResult listed = IdentifyFolder(database, &identity);
  if (listed == FileResult::kOk) {
    listed = ListBackups(files, database, CheckDepth::kLengths, identity, backups);
  }
  if (listed == FileResult::kOk) return true;
  talk.SayWrapped(
      listed == FileResult::kNotFound ? "The folder is not there." : "The folder cannot be read.",
      indent);
  return false;
}

// One database of a list: its backups as qrvdb backups describes them, led by `indent`.
void ShowBackups(Conversation& talk, const std::string& database, std::size_t indent) {
  std::vector<CheckedBackup> backups;
  if (!BackupsOf(talk, database, indent, &backups)) return;
  if (RestorePending(Installed<FileLayer>::Current(), database)) {
    talk.SayWrapped("A restore of this database was cut short: choose " +
                        std::to_string(kMenuRestore) + " to finish it.",
                    indent);
  }
  if (backups.empty()) talk.Say(std::string(indent, ' ') + "no backup\n");
  for (const CheckedBackup& backup : backups) {
    talk.Say(std::string(indent, ' ') + backup.name + "\n");
    talk.SayWrapped(DescribeBackup(backup), indent + 2);
  }
}

// The list of databases with their backups.
void ShowDatabases(Conversation& talk, const std::vector<ListedDatabase>& databases) {
  talk.Say(kGuidedTitle);
  for (std::size_t i = 0; i < databases.size(); ++i) {
    talk.SayWrapped(std::to_string(i + 1) + ") " + databases[i].folder);
    ShowBackups(talk, databases[i].path, 4);
  }
  talk.Say("\n");
}

// "Type 1 and press Enter: ", "Type its number (1 to 3) and press Enter: "
std::string NumberPrompt(const char* lead, int count) {
  return std::string(lead) +
         (count == 1 ? "Type 1" : "Type its number (1 to " + std::to_string(count) + ")") +
         " and press Enter: ";
}

const ListedDatabase* ChooseDatabase(Conversation& talk,
                                     const std::vector<ListedDatabase>& databases) {
  const int count = static_cast<int>(databases.size());
  const int chosen = talk.AskNumber(NumberPrompt("Which database? ", count), count);
  return chosen == 0 ? nullptr : &databases[chosen - 1];
}

void ShowChanges(Conversation& talk, const std::vector<ListedDatabase>& databases, int* status) {
  const ListedDatabase* database = ChooseDatabase(talk, databases);
  if (database == nullptr) return;
  talk.Say("\n");
  talk.SayWrapped("What zt2019fix would change in " + database->folder +
                  " (nothing is changed now):");
  std::fflush(nullptr);
  ReadingLibrary library(DefaultLibraryChoice());
  const int scanned =
      library.Start() ? ScanReport(JoinPath(database->path, kPlayerFileName)) : kExitFailed;
  std::fflush(nullptr);
  if (scanned != kExitOk) *status = kExitFailed;
}

// The backups of `database` (shown as `shown`) that check out, offered by number; the restore
// of the one chosen after a Y.
Asked ChooseBackupOf(Session& session, const std::string& database, const std::string& shown,
                     int* status) {
  Conversation& talk = session.talk;
  if (RestorePending(Installed<FileLayer>::Current(), database)) {
    return OfferToFinish(session, database, status);
  }
  std::vector<CheckedBackup> backups;
  talk.Say("\n");
  if (!BackupsOf(talk, database, 0, &backups)) return Asked::kNo;
  if (backups.empty()) {
    // The sentence starts with the database: "This database", or its folder.
    std::string subject = shown;
    if (!subject.empty() && subject[0] >= 'a' && subject[0] <= 'z') subject[0] -= 'a' - 'A';
    talk.SayWrapped(subject +
                    " has no backup, so there is nothing to restore. zt2019fix backs a "
                    "database up before it changes it for the first time.");
    return Asked::kNo;
  }
  const std::size_t all = backups.size();
  backups.erase(std::remove_if(backups.begin(), backups.end(),
                               [](const CheckedBackup& backup) { return !backup.check.sound(); }),
                backups.end());
  if (backups.empty()) {
    talk.SayWrapped(std::string(all == 1 ? "The backup of " : "No backup of ") + shown +
                    (all == 1 ? " does not check out" : " checks out") +
                    ", so none can be restored. Copy a backup's qrvplyr.* files back by hand "
                    "only if you know they are whole.");
    return Asked::kNo;
  }
  talk.SayWrapped("Which backup of " + shown + "?");
  for (std::size_t i = 0; i < backups.size(); ++i) {
    talk.Say(std::to_string(i + 1) + ") " + backups[i].name + "\n");
    talk.SayWrapped(DescribeBackup(backups[i]), 4);
  }
  const int count = static_cast<int>(backups.size());
  const int chosen = talk.AskNumber(NumberPrompt("", count), count);
  if (chosen == 0) return Asked::kNo;
  DatabaseIdentity identity;
  if (IdentifyFolder(database, &identity) != FileResult::kOk) identity = {};
  return OfferRestore(session, database, backups[chosen - 1], identity, status);
}

// The guided mode in the game folder `folder`.
int Guide(Session& session, const std::string& folder) {
  Conversation& talk = session.talk;
  FileLayer& files = Installed<FileLayer>::Current();
  if (!IsGameFolder(files, folder)) {
    std::string here;
    if (files.FullPath(folder.c_str(), &here) != FileResult::kOk) here = folder;
    talk.Say(kNoGameFolderTitle);
    talk.Say(std::string("This folder is not a game folder: it holds no ") + kSettingsFileName +
             ".\n");
    talk.SayWrapped(here, 2);
    talk.SayWrapped(std::string("Copy qrvdb.exe into the game folder, the one holding ") +
                    kSettingsFileName + ", and start it there.");
    talk.WaitToClose();
    return kExitFailed;
  }
  const std::vector<ListedDatabase> databases = ListGameDatabases(folder);
  if (databases.empty()) {
    talk.Say(kGuidedTitle);
    talk.SayWrapped(std::string("The ") + kSettingsFileName +
                    " of this folder lists no database of version 11: there is nothing here that "
                    "zt2019fix would change.");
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
    if (choice == kMenuRestore) {
      const ListedDatabase* database = ChooseDatabase(talk, databases);
      if (database != nullptr &&
          ChooseBackupOf(session, database->path, database->folder, &status) == Asked::kRestored) {
        // The result stays on the screen until the player has read it.
        if (!talk.WaitToGoOn()) return kExitFailed;
        show_databases = true;
      }
    }
    if (talk.ended()) return kExitFailed;
    if (choice == kMenuQuit) break;
    if (!show_databases) talk.Say("\n");
  }
  talk.WaitToClose();
  return status;
}

// The folder `path` without trailing separators, as the file layer reaches it, and its full
// path for the screens where one can be had.
struct Dropped {
  std::string path;
  std::string full;
};

Dropped DroppedPath(const std::string& dropped) {
  Dropped found{WithoutTrailingSeparators(dropped), ""};
  if (Installed<FileLayer>::Current().FullPath(found.path.c_str(), &found.full) !=
      FileResult::kOk) {
    found.full = found.path;
  }
  return found;
}

// What one dropped argument is: a backup folder, a game folder, a database folder (one holding
// a player file, a version file or anything else of the utility's), or none of them.
StartMode KindOfDropped(const char* argument) {
  const std::string path = WithoutTrailingSeparators(argument);
  if (path.empty()) return StartMode::kUsage;
  FileLayer& files = Installed<FileLayer>::Current();
  std::vector<FolderEntry> entries;
  if (files.ListFolder(path.c_str(), &entries) != FileResult::kOk) return StartMode::kDroppedOther;
  if (IsBackupFolderName(LastPathName(path))) return StartMode::kDroppedBackup;
  if (IsGameFolder(files, path)) return StartMode::kDroppedGameFolder;
  for (const FolderEntry& entry : entries) {
    if (KindOfName(entry.name, entry.is_folder) != OwnedName::kNone ||
        EqualIgnoringAsciiCase(entry.name, "VER")) {
      return StartMode::kDroppedDatabase;
    }
  }
  return StartMode::kDroppedOther;
}

}  // namespace

StartMode ChooseStartMode(int argc, char** argv, const char* guided_variable) {
  const bool forced = guided_variable != nullptr && std::strcmp(guided_variable, "1") == 0;
  const bool own_console = forced || Installed<Console>::Current().HasConsoleToItself();
  if (argc == 1) return own_console ? StartMode::kGuided : StartMode::kUsage;
  if (argc != 2) return StartMode::kUsage;
  const StartMode kind = KindOfDropped(argv[1]);
  // A backup folder is described from a prompt too; anything else dropped gets its screen
  // only in a console of its own, and the usage at a prompt.
  if (kind == StartMode::kDroppedBackup || kind == StartMode::kUsage) return kind;
  return own_console ? kind : StartMode::kUsage;
}

int RunGuided(std::FILE* in, std::FILE* out, const std::string& game_folder) {
  Conversation talk(in, out);
  Session session{talk, "choose 2 again", {}};
  return Guide(session, game_folder);
}

int RunDroppedBackup(const std::string& dropped, std::FILE* in, std::FILE* out) {
  FileLayer& files = Installed<FileLayer>::Current();
  Conversation talk(in, out);
  Session session{talk, "drop the backup on qrvdb.exe again", {}};
  const std::string backup = DroppedPath(dropped).full;
  const std::string database =
      LastSeparator(backup) == std::string::npos ? std::string(".") : HoldingFolder(backup);
  DatabaseIdentity identity;
  if (IdentifyFolder(database, &identity) != FileResult::kOk) identity = {};
  const CheckedBackup found{LastPathName(backup),
                            CheckBackup(files, backup, CheckDepth::kWhole, identity)};

  talk.Say(kDroppedTitle);
  talk.Say("Backup:   " + found.name + "\n");  // a backup's name is short
  talk.SayWrapped("Database: " + Shown(database));
  talk.SayWrapped(DescribeBackup(found), 2);
  int status = kExitOk;
  if (found.check.sound()) {
    if (OfferRestore(session, database, found, identity, &status) == Asked::kFailed) {
      status = kExitFailed;
    }
  } else if (found.check.problem == BackupProblem::kNone) {
    // Sound, but of another database: it belongs in that database's folder.
    talk.Say("\n");
    talk.SayWrapped("It was taken of another database, " +
                    DatabaseWords(NoteDatabase(found.check.note)) +
                    ", so it is not restored here. Move it into that database's folder to "
                    "restore it there.");
  } else {
    talk.Say("\n");
    talk.SayWrapped(std::string("It cannot be restored. ") + kDamagedNextStep);
  }
  if (talk.ended()) return kExitFailed;
  talk.WaitToClose();
  return status;
}

int RunDroppedDatabase(const std::string& dropped, std::FILE* in, std::FILE* out) {
  Conversation talk(in, out);
  Session session{talk, "drop the database folder on qrvdb.exe again", {}};
  const Dropped database = DroppedPath(dropped);
  talk.Say(kDroppedDatabaseTitle);
  talk.SayWrapped("Database: " + Shown(database.full));
  // Restored by its full path, as it is shown.
  ShowBackups(talk, database.full, 2);
  int status = kExitOk;
  ChooseBackupOf(session, database.full, "this database", &status);
  if (talk.ended()) return kExitFailed;
  talk.WaitToClose();
  return status;
}

int RunDroppedOther(const std::string& dropped, std::FILE* in, std::FILE* out) {
  Conversation talk(in, out);
  const Dropped found = DroppedPath(dropped);
  std::vector<FolderEntry> entries;
  const bool folder =
      Installed<FileLayer>::Current().ListFolder(found.path.c_str(), &entries) == FileResult::kOk;
  talk.Say(kNoGameFolderTitle);
  std::uint64_t size = 0;
  if (!folder &&
      Installed<FileLayer>::Current().Probe(found.path.c_str(), &size) == FileResult::kOk) {
    talk.SayWrapped("This is a file, not a folder: qrvdb looks after folders.");
  } else if (!folder) {
    talk.SayWrapped("There is no file or folder of this name:");
  } else if (LastPathName(found.path).rfind(kPartialFolderPrefix, 0) == 0) {
    talk.SayWrapped(
        "This is a backup that was cut short while it was taken: it is not whole and "
        "cannot be restored. The next backup or restore of its database removes it.");
  } else {
    talk.SayWrapped(
        std::string("This folder is not a game folder, a database folder or a backup of one: it "
                    "holds no ") +
        kSettingsFileName + ", no player file and no backup.");
  }
  talk.SayWrapped(Shown(found.full), 2);
  talk.SayWrapped(
      "Drop a backup folder (zt2019fix-backup-...), a database folder or the game folder on "
      "qrvdb.exe, or start qrvdb.exe in the game folder.");
  talk.WaitToClose();
  return kExitFailed;
}

bool RunWithoutCommand(int argc, char** argv, int* status) {
  switch (ChooseStartMode(argc, argv, std::getenv(kGuidedVariable))) {
    case StartMode::kGuided:
      *status = RunGuided(stdin, stdout);
      return true;
    case StartMode::kDroppedBackup:
      *status = RunDroppedBackup(argv[1], stdin, stdout);
      return true;
    case StartMode::kDroppedDatabase:
      *status = RunDroppedDatabase(argv[1], stdin, stdout);
      return true;
    case StartMode::kDroppedGameFolder:
      *status = RunGuided(stdin, stdout, WithoutTrailingSeparators(argv[1]));
      return true;
    case StartMode::kDroppedOther:
      *status = RunDroppedOther(argv[1], stdin, stdout);
      return true;
    case StartMode::kUsage:
      break;
  }
  return false;
}

}  // namespace qrv
