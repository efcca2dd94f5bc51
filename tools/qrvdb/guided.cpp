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
#include "base/wrapped_text.h"
#include "locations/database_version.h"
#include "locations/game_folder.h"
#include "platform/console.h"
#include "platform/durable_files.h"
#include "platform/file_layer.h"
#include "playerdb/player_file.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/reading_options.h"
#include "tools/qrvdb/restore.h"
#include "tools/qrvdb/scan.h"

namespace qrv {
namespace {

// Answers longer than this are no choice; a count of that many digits would not fit a long.
constexpr std::size_t kLongestNumber = 9;
// Ctrl+Z, which ends a console's input on Windows: standard input is binary, so it arrives as
// a character of its own.
constexpr char kConsoleEndOfInput = '\x1a';
// The lines of a console window that a screen fills before it waits: 24 of its 25, the last
// one holding the question or "Press Enter for more".
constexpr std::size_t kScreenLines = 24;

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
constexpr char kBack[] = "0 or Enter alone: back";

// `text` as one paragraph of lines of at most 79 columns led by `indent` blanks.
std::string Wrapped(const std::string& text, std::size_t indent) {
  return WrapParagraph(text, indent);
}

// The number of lines of `text`.
std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The player's side: answers read a line at a time from `in`, screens written to `out`.
class Conversation {
 public:
  enum class Answer { kYes, kNo, kEnded };
  static constexpr int kEndedNumber = -1;
  static constexpr int kBackNumber = 0;

  // `own_window`: the program has its console window to itself (a double-click, a drop), which
  // closes when it ends, so its last screen waits for Enter.
  Conversation(std::FILE* in, std::FILE* out, bool own_window)
      : in_(in), out_(out), own_window_(own_window) {}

  void Say(const std::string& text) { Print(out_, text); }
  void SayWrapped(const std::string& text, std::size_t indent = 0) { Say(Wrapped(text, indent)); }

  // Asks `prompt` until the answer is a number from 1 to `count`, or empty or 0 where `back`
  // (the prompt says so): that number, kBackNumber, or kEndedNumber when the input ended.
  int AskNumber(const std::string& prompt, int count, bool back) {
    for (;;) {
      Say(prompt);
      std::string answer;
      if (!ReadLine(&answer)) return kEndedNumber;
      if (back && (answer.empty() || answer == "0")) return kBackNumber;
      const bool digits = answer.size() <= kLongestNumber && AllDigits(answer);
      if (digits) {
        const long number = std::strtol(answer.c_str(), nullptr, 10);
        if (number >= 1 && number <= count) return static_cast<int>(number);
      }
      Say(count == 1 ? std::string("Please type 1.\n")
                     : "Please type a number from 1 to " + std::to_string(count) + ".\n");
    }
  }

  // Asks `prompt` until the answer is Y or N (either case, or yes or no); an empty answer is
  // N, the way back.
  Answer AskYesNo(const std::string& prompt) {
    for (;;) {
      Say(prompt);
      std::string answer;
      if (!ReadLine(&answer)) return Answer::kEnded;
      answer = AsciiLower(answer);
      if (answer == "y" || answer == "yes") return Answer::kYes;
      if (answer.empty() || answer == "n" || answer == "no") return Answer::kNo;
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

  // Shows the lines of `text` a screen at a time, `first` lines on the first screen (which
  // shares its lines with what came before) and kScreenLines - 1 on the next, at record
  // boundaries where it can (a line led by a blank continues the one before), with "Press
  // Enter for more" between them. False when the player typed 0 to stop, or the input ended.
  bool ShowPaged(const std::string& text, std::size_t first) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      const std::size_t next = end == std::string::npos ? text.size() : end + 1;
      lines.push_back(text.substr(start, next - start));
      start = next;
    }
    std::size_t room = first;
    for (std::size_t at = 0; at < lines.size();) {
      std::size_t end = std::min(lines.size(), at + std::max<std::size_t>(room, 1));
      if (end < lines.size()) {
        // Ends before the record that it would cut, unless that record fills the page.
        std::size_t record = end;
        while (record > at && lines[record].rfind(' ', 0) == 0) --record;
        if (record > at) end = record;
      }
      for (std::size_t i = at; i < end; ++i) Say(lines[i]);
      at = end;
      if (at == lines.size()) break;
      Say("Press Enter for more (0 and Enter: stop here): ");
      std::string answer;
      if (!ReadLine(&answer)) return false;
      if (answer == "0") return false;
      room = kScreenLines - 1;
    }
    return true;
  }

  // The last screen's end: in a window of its own, waits for a line, or the end of the input,
  // which ends it too.
  void WaitToClose() {
    if (!own_window_) return;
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
  bool own_window_;
  bool ended_ = false;
  bool closing_ = false;
};

// What a guided session holds for all its restores: the game's mutex, held from the first
// restore on (a second hold by this process would find it taken on Windows), and how the
// player asks for a restore again after a refusal.
struct Session {
  Conversation& talk;
  const char* again;    // "choose 2 again", "drop it on qrvdb.exe again"
  const char* another;  // what to do instead of a damaged backup: "Choose another backup"
  GameMutex mutex;
};

constexpr char kNothingRestored[] = "Nothing was restored.";
constexpr char kByHand[] =
    ", or copy its qrvplyr.* files back by hand only if you know they are whole.";
constexpr char kChooseAnother[] = "Choose another backup";
constexpr char kDropAnother[] = "Drop another backup of this database on qrvdb.exe";
constexpr char kCloseBeforeStarting[] =
    "Close this window before you start the game or zt2019fix again.\n";
constexpr char kCloseTheGame[] = "Close the game and zt2019fix before you go on.";

// `text` with its first letter in upper case.
std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] -= 'a' - 'A';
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
      return "Restored the player files of " + database + " from " + name + " (taken " +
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
             session.another + kByHand;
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

// Holds the game's mutex for the session: true when it is held, false after saying why not.
bool HoldMutex(Session& session) {
  const MutexResult mutex = session.mutex.Take();
  if (mutex == MutexResult::kHeld) return true;
  session.talk.Say("\n");
  session.talk.SayWrapped(mutex == MutexResult::kInUse
                              ? "The game, zt2019fix or another qrvdb is running. Close it, then " +
                                    std::string(session.again) + ". " + kNothingRestored
                              : "Whether the game, zt2019fix or another qrvdb is running cannot be "
                                "checked. " +
                                    std::string(kNothingRestored));
  return false;
}

// Identifies `database` and restores the backup `named` of it (RestoreRequest's names), the
// mutex held, saying the outcome in the player's words; after a restore that changed the
// player files, the advice to close this window first. False when it failed.
bool RestoreAndTell(Session& session, const std::string& database, const std::string& named) {
  Conversation& talk = session.talk;
  talk.Say("\n");
  if (!HoldMutex(session)) return false;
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
enum class Asked { kNo, kRestored, kFailed, kBack };

// Says `what` the restore of the backup `named` of `database` will do, asks `question`, and
// restores after a Y. The game's mutex is held first, so that a running game is told before
// the question, not after the Y. Changes *status to 1 when the input ended or the restore
// failed.
Asked RestoreAfterYes(Session& session, const std::string& what, const char* question,
                      const std::string& database, const std::string& named, int* status) {
  Conversation& talk = session.talk;
  if (!HoldMutex(session)) {
    *status = kExitFailed;
    return Asked::kFailed;
  }
  talk.Say("\n");
  talk.SayWrapped(what);
  const Conversation::Answer answer = talk.AskYesNo(question);
  if (answer == Conversation::Answer::kEnded) *status = kExitFailed;
  if (answer == Conversation::Answer::kNo) talk.Say(std::string(kNothingRestored) + "\n");
  if (answer != Conversation::Answer::kYes) return Asked::kNo;
  if (RestoreAndTell(session, database, named)) return Asked::kRestored;
  *status = kExitFailed;
  return Asked::kFailed;
}

constexpr char kYesOrNo[] = "Type Y or N and press Enter (Enter alone: N): ";

// When a restore of `database` was cut short, finishing it is what any restore of it does
// first (RestoreBackup), so that is all that is offered.
Asked OfferToFinish(Session& session, const std::string& database, int* status) {
  return RestoreAfterYes(session,
                         "A restore of " + Shown(database) +
                             " was cut short. It must be finished before anything else is "
                             "restored: that puts back the player files of the backup it was "
                             "restoring. " +
                             kCloseTheGame,
                         (std::string("Finish that restore now? ") + kYesOrNo).c_str(), database,
                         "", status);
}

// Whether the player files of `database` are, name for name and byte for byte, those of the
// backup that `check` read whole: a restore of it would change nothing.
bool HoldsAlready(const std::string& database, const BackupCheck& check) {
  FileLayer& files = Installed<FileLayer>::Current();
  std::vector<FolderEntry> entries;
  if (!check.checked_whole() || files.ListFolder(database.c_str(), &entries) != FileResult::kOk) {
    return false;
  }
  const std::vector<std::string> current = PlayerFileNames(entries);
  if (current.size() != check.note.files.size()) return false;
  for (const BackupNote::File& file : check.note.files) {
    const auto same = std::find_if(current.begin(), current.end(), [&](const std::string& name) {
      return EqualIgnoringAsciiCase(name, file.name);
    });
    const auto listed = check.sha256.find(file.name);
    if (same == current.end() || listed == check.sha256.end()) return false;
    FileDigest digest;
    if (DigestFile(files, JoinPath(database, *same), &digest) != FileResult::kOk ||
        Sha256Hex(digest.sha256) != listed->second) {
      return false;
    }
  }
  return true;
}

// Offers the restore of `listed` into `database`, saying what it will do, once the backup has
// been read whole: one that does not check out is refused before the question, with its cause,
// and one whose files the folder holds already is told so, and not offered.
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
                            "). It cannot be restored. " + session.another + kByHand);
    *status = kExitFailed;
    return Asked::kFailed;
  }
  if (HoldsAlready(database, backup.check)) {
    session.talk.Say("\n");
    session.talk.SayWrapped("The player files of " + Shown(database) + " are those of " +
                            backup.name + " already: restoring it would change nothing. " +
                            kNothingRestored);
    return Asked::kNo;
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
                       : "The folder holds no player file now.") +
          " " + kCloseTheGame,
      (std::string("Restore this backup? ") + kYesOrNo).c_str(), database, backup.name, status);
}

// The backups of `database`, by their notes and lengths, newest first; false when the folder
// cannot be listed, after a line saying so (led by `indent` blanks).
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

// One database of the first screen, in a line or two: its number and folder, then how many
// backups it has and when the newest was taken ("2 backups, the newest taken ..."), and a
// restore cut short. The backups themselves are listed when one is to be chosen.
void ShowDatabaseSummary(Conversation& talk, int number, const ListedDatabase& database) {
  std::vector<CheckedBackup> backups;
  const std::string head = std::to_string(number) + ") " + Unbreakable(database.folder);
  talk.SayWrapped(head);
  if (!BackupsOf(talk, database.path, 4, &backups)) return;
  std::string about;
  if (backups.empty()) {
    about = "no backup";
  } else {
    const CheckedBackup& newest = backups.front();
    about = std::to_string(backups.size()) + (backups.size() == 1 ? " backup" : " backups");
    if (newest.check.note_readable) {
      about += std::string(backups.size() == 1 ? ", taken " : ", the newest taken ") +
               Unbreakable(FormatLocalTime(newest.check.note.taken));
    }
    const auto damaged = std::count_if(backups.begin(), backups.end(), [](const CheckedBackup& b) {
      return b.check.problem != BackupProblem::kNone;
    });
    if (damaged > 0) {
      about += "; " + std::to_string(damaged) +
               (damaged == 1 ? " does not check out" : " do not check out");
    }
  }
  talk.SayWrapped(about, 4);
  if (RestorePending(Installed<FileLayer>::Current(), database.path)) {
    talk.SayWrapped("A restore of this database was cut short: choose " +
                        std::to_string(kMenuRestore) + " to finish it.",
                    4);
  }
}

// The first screen: the databases, each in a line or two, then the menu.
void ShowDatabases(Conversation& talk, const std::vector<ListedDatabase>& databases) {
  talk.Say(kGuidedTitle);
  for (std::size_t i = 0; i < databases.size(); ++i) {
    ShowDatabaseSummary(talk, static_cast<int>(i + 1), databases[i]);
  }
  talk.Say("\n");
}

// "Type 1 (0 or Enter alone: back): ", "Type 1 to 3 and press Enter (0 or Enter alone: back): "
std::string NumberPrompt(int count) {
  return (count == 1 ? std::string("Type 1") : "Type 1 to " + std::to_string(count)) +
         " and press Enter (" + kBack + "): ";
}

// Asks which database, with the list shown again just before: the database, or nullptr for
// the way back or the end of the input.
const ListedDatabase* ChooseDatabase(Conversation& talk,
                                     const std::vector<ListedDatabase>& databases) {
  const int count = static_cast<int>(databases.size());
  talk.Say("\nWhich database?\n");
  for (int i = 0; i < count; ++i) {
    talk.SayWrapped(std::to_string(i + 1) + ") " + Unbreakable(databases[i].folder));
  }
  const int chosen = talk.AskNumber(NumberPrompt(count), count, /*back=*/true);
  return chosen <= 0 ? nullptr : &databases[chosen - 1];
}

// What the utility would change in the database chosen: its closing line first, then the
// values a screen at a time. False when the player chose none.
bool ShowChanges(Conversation& talk, const std::vector<ListedDatabase>& databases, int* status) {
  const ListedDatabase* database = ChooseDatabase(talk, databases);
  if (database == nullptr) return false;
  std::string heading =
      "\n" + Wrapped("What zt2019fix would change in " + Unbreakable(database->folder) +
                         " (nothing is changed now):",
                     0);
  ReadingLibrary library(DefaultLibraryChoice());
  ScanReportText scan{kExitFailed, {}, {}};
  if (library.Start()) scan = ScanReport(JoinPath(database->path, kPlayerFileName));
  if (scan.status != kExitOk) *status = kExitFailed;
  // The closing line, which says what would change, before the values it counts.
  std::string detail = scan.report;
  std::string summary;
  const std::size_t last = detail.rfind('\n', detail.size() >= 2 ? detail.size() - 2 : 0);
  if (scan.status == kExitOk) {
    summary = last == std::string::npos ? detail : detail.substr(last + 1);
    if (!summary.empty() && summary.back() == '\n') summary.pop_back();
    detail.erase(last == std::string::npos ? 0 : last + 1);
  }
  talk.Say(heading);
  talk.SayWrapped(summary);
  if (!scan.error.empty()) talk.Say(scan.error);
  if (!detail.empty()) {
    talk.Say("\n");
    std::string lines;
    for (std::size_t start = 0; start < detail.size();) {
      std::size_t end = detail.find('\n', start);
      if (end == std::string::npos) end = detail.size();
      const std::string line = detail.substr(start, end - start);
      const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
      lines += WrapParagraph(line.substr(lead), lead, 2);
      start = end + 1;
    }
    const std::size_t used = LineCount(heading) + LineCount(Wrapped(summary, 0)) + 1;
    if (!talk.ShowPaged(lines, kScreenLines - 2 - used)) return !talk.ended();
  }
  return true;
}

// The backups of `database` (shown as `shown`), offered by number, listed a screen at a time;
// the restore of the one chosen after a Y.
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
    talk.SayWrapped(Capitalised(shown) +
                    " has no backup, so there is nothing to restore. zt2019fix backs a "
                    "database up before it changes it for the first time.");
    return Asked::kNo;
  }
  const std::size_t all = backups.size();
  const std::vector<CheckedBackup> every = backups;
  backups.erase(std::remove_if(backups.begin(), backups.end(),
                               [](const CheckedBackup& backup) { return !backup.check.sound(); }),
                backups.end());
  if (backups.empty()) {
    std::string list;
    for (const CheckedBackup& backup : every) {
      list += backup.name + "\n" + Wrapped(DescribeBackup(backup), 4);
    }
    talk.ShowPaged(list, kScreenLines - 4);
    talk.SayWrapped(std::string(all == 1 ? "The backup of " : "No backup of ") + shown +
                    (all == 1 ? " does not check out" : " checks out") +
                    ", so none can be restored. Copy a backup's qrvplyr.* files back by hand "
                    "only if you know they are whole.");
    return Asked::kNo;
  }
  talk.SayWrapped("Which backup of " + shown + "?");
  std::string list;
  for (std::size_t i = 0; i < backups.size(); ++i) {
    list += std::to_string(i + 1) + ") " + backups[i].name + "\n" +
            Wrapped(DescribeBackup(backups[i]), 4);
  }
  if (!talk.ShowPaged(list, kScreenLines - 3) && talk.ended()) return Asked::kNo;
  const int count = static_cast<int>(backups.size());
  const int chosen = talk.AskNumber(NumberPrompt(count), count, /*back=*/true);
  if (chosen <= 0) return Asked::kBack;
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
    talk.SayWrapped(Shown(here), 2);
    talk.SayWrapped(std::string("Run qrvdb in the game folder, the one holding ") +
                    kSettingsFileName +
                    " (copy qrvdb.exe there and start it), or name that folder: qrvdb FOLDER.");
    talk.WaitToClose();
    return kExitFailed;
  }
  const std::vector<ListedDatabase> databases = ListGameDatabases(files, folder);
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
    show_databases = true;
    talk.Say(kMenu);
    const int choice = talk.AskNumber("Type 1, 2 or 3 and press Enter: ", kMenuQuit,
                                      /*back=*/false);
    bool shown = false;  // something stays on the screen until Enter
    if (choice == kMenuScan) shown = ShowChanges(talk, databases, &status);
    if (choice == kMenuRestore) {
      const ListedDatabase* database = ChooseDatabase(talk, databases);
      shown = database != nullptr &&
              ChooseBackupOf(session, database->path, Unbreakable(database->folder), &status) !=
                  Asked::kBack;
    }
    if (talk.ended()) return kExitFailed;
    if (choice == kMenuQuit) break;
    if (shown && !talk.WaitToGoOn()) return kExitFailed;
    if (!shown) talk.Say("\n");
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
// a player file, a version file or anything else of the utility's), or none of them (a backup
// cut short among them, whatever it holds).
StartMode KindOfDropped(const char* argument) {
  const std::string path = WithoutTrailingSeparators(argument);
  if (path.empty()) return StartMode::kUsage;
  FileLayer& files = Installed<FileLayer>::Current();
  std::vector<FolderEntry> entries;
  if (files.ListFolder(path.c_str(), &entries) != FileResult::kOk) return StartMode::kDroppedOther;
  const std::string name = LastPathName(path);
  if (IsBackupFolderName(name)) return StartMode::kDroppedBackup;
  if (KindOfName(name, /*is_folder=*/true) != OwnedName::kNone) return StartMode::kDroppedOther;
  if (IsGameFolder(files, path)) return StartMode::kDroppedGameFolder;
  // A database folder, or one that holds a name of the utility's (a backup of one).
  const bool owned = std::any_of(entries.begin(), entries.end(), [](const FolderEntry& entry) {
    return KindOfName(entry.name, entry.is_folder) != OwnedName::kNone;
  });
  return owned || IsDatabaseFolder(entries) ? StartMode::kDroppedDatabase
                                            : StartMode::kDroppedOther;
}

// Whether `argument`, typed at a prompt, is meant as a folder or file rather than a command:
// it names one that exists, or it holds a separator or a drive's colon.
bool NamesAPath(const char* argument) {
  const std::string path = WithoutTrailingSeparators(argument);
  if (path.empty()) return false;
  if (std::strpbrk(argument, "\\/:") != nullptr) return true;
  std::uint64_t size = 0;
  std::vector<FolderEntry> entries;
  FileLayer& files = Installed<FileLayer>::Current();
  return files.Probe(path.c_str(), &size) == FileResult::kOk ||
         files.ListFolder(path.c_str(), &entries) == FileResult::kOk;
}

// The title and first line of a screen that says what a database folder of another version
// is; "" for one of version 11 or none.
std::string OtherVersionWords(const std::string& database) {
  const DatabaseVersion version = GetDatabaseVersion(Installed<FileLayer>::Current(), database);
  if (version == 0 || version == kWantedVersion) return {};
  return "This database is of version " + std::to_string(version) + ": zt2019fix lists only " +
         "version " + std::to_string(kWantedVersion) +
         " databases and never changes this one, so it took no backup of it. There is nothing "
         "to restore here.";
}

}  // namespace

StartMode ChooseStartMode(int argc, char** argv) {
  if (argc == 1) return StartMode::kGuided;
  for (int i = 1; i < argc; ++i) {
    // From a prompt, a word that names nothing is a command that is not known.
    if (!Installed<Console>::Current().HasConsoleToItself() && !NamesAPath(argv[i])) {
      return StartMode::kUsage;
    }
    if (argv[i][0] == '\0') return StartMode::kUsage;
  }
  if (argc > 2) return StartMode::kDroppedSeveral;
  return KindOfDropped(argv[1]);
}

bool OwnWindow(const char* guided_variable) {
  const bool forced = guided_variable != nullptr && std::strcmp(guided_variable, "1") == 0;
  return forced || Installed<Console>::Current().HasConsoleToItself();
}

int RunGuided(std::FILE* in, std::FILE* out, const std::string& game_folder, bool own_window) {
  Conversation talk(in, out, own_window);
  Session session{talk, "choose 2 again", kChooseAnother, {}};
  return Guide(session, game_folder);
}

int RunDroppedBackup(const std::string& dropped, std::FILE* in, std::FILE* out, bool own_window) {
  FileLayer& files = Installed<FileLayer>::Current();
  Conversation talk(in, out, own_window);
  Session session{talk, "drop the backup on qrvdb.exe again", kDropAnother, {}};
  const std::string backup = DroppedPath(dropped).full;
  const std::string database =
      LastSeparator(backup) == std::string::npos ? std::string(".") : HoldingFolder(backup);
  DatabaseIdentity identity;
  if (IdentifyFolder(database, &identity) != FileResult::kOk) identity = {};
  CheckedBackup found{LastPathName(backup),
                      CheckBackup(files, backup, CheckDepth::kWhole, identity)};
  // A sound backup whose folder is no database folder was moved out of its own: it is told
  // as the backup it is, of its own database, and where it belongs.
  std::vector<FolderEntry> entries;
  const bool in_a_database =
      files.ListFolder(database.c_str(), &entries) == FileResult::kOk && IsDatabaseFolder(entries);
  const bool out_of_its_folder = found.check.problem == BackupProblem::kNone &&
                                 found.check.origin == BackupOrigin::kOtherDatabase &&
                                 !in_a_database;
  if (out_of_its_folder) found.check.origin = BackupOrigin::kThisDatabase;

  talk.Say(kDroppedTitle);
  talk.Say("Backup:   " + found.name + "\n");  // a backup's name is short
  talk.SayWrapped("Database: " + Shown(database));
  talk.SayWrapped(DescribeBackup(found), 2);
  int status = kExitOk;
  if (out_of_its_folder) {
    const DatabaseIdentity taken_of = NoteDatabase(found.check.note);
    talk.Say("\n");
    talk.SayWrapped(
        "This backup is not in its database's folder: it was taken of " + DatabaseWords(taken_of) +
        (taken_of.place.empty() ? "" : ", " + Shown(taken_of.place)) +
        ". qrvdb restores a backup only from inside its database's folder. Move this backup "
        "folder back into that folder, then drop it on qrvdb.exe again.");
  } else if (found.check.sound()) {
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
    talk.SayWrapped(std::string("It cannot be restored. ") + kDropAnother + kByHand);
  }
  if (talk.ended()) return kExitFailed;
  talk.WaitToClose();
  return status;
}

int RunDroppedDatabase(const std::string& dropped, std::FILE* in, std::FILE* out, bool own_window) {
  Conversation talk(in, out, own_window);
  Session session{talk, "drop the database folder on qrvdb.exe again", kChooseAnother, {}};
  const Dropped database = DroppedPath(dropped);
  talk.Say(kDroppedDatabaseTitle);
  talk.SayWrapped("Database: " + Shown(database.full));
  int status = kExitOk;
  std::vector<CheckedBackup> backups;
  const std::string other_version = OtherVersionWords(database.full);
  if (!other_version.empty() && BackupsOf(talk, database.full, 0, &backups) && backups.empty()) {
    talk.Say("\n");
    talk.SayWrapped(other_version);
  } else {
    // Restored by its full path, as it is shown.
    ChooseBackupOf(session, database.full, "this database", &status);
  }
  if (talk.ended()) return kExitFailed;
  talk.WaitToClose();
  return status;
}

int RunDroppedOther(const std::string& dropped, std::FILE* in, std::FILE* out, bool own_window) {
  Conversation talk(in, out, own_window);
  const Dropped found = DroppedPath(dropped);
  std::vector<FolderEntry> entries;
  FileLayer& files = Installed<FileLayer>::Current();
  const bool folder = files.ListFolder(found.path.c_str(), &entries) == FileResult::kOk;
  talk.Say(kNoGameFolderTitle);
  std::uint64_t size = 0;
  const std::string name = LastPathName(found.path);
  if (!folder && files.Probe(found.path.c_str(), &size) == FileResult::kOk) {
    talk.SayWrapped("This is a file, not a folder: qrvdb looks after folders.");
  } else if (!folder) {
    talk.SayWrapped("There is no file or folder of this name:");
  } else if (KindOfName(name, /*is_folder=*/true) == OwnedName::kPartialFolder) {
    talk.SayWrapped(
        "This is a backup that was cut short while zt2019fix or qrvdb took it: it is not "
        "whole and cannot be restored. The next backup or restore of its database removes it; "
        "you may delete it yourself.");
  } else if (KindOfName(name, /*is_folder=*/true) != OwnedName::kNone) {
    talk.SayWrapped(
        "This is a folder that a restore works in: it holds no backup to restore. The next "
        "restore of its database finishes with it.");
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

int RunDroppedSeveral(int count, std::FILE* in, std::FILE* out, bool own_window) {
  Conversation talk(in, out, own_window);
  talk.Say(kNoGameFolderTitle);
  talk.SayWrapped(std::to_string(count) +
                  " things were given to qrvdb at once; it looks after one folder at a time, "
                  "and did nothing. Drop one backup folder (zt2019fix-backup-...), one database "
                  "folder or the game folder on qrvdb.exe, or start qrvdb.exe in the game folder.");
  talk.WaitToClose();
  return kExitFailed;
}

bool RunWithoutCommand(int argc, char** argv, int* status) {
  const char* variable = std::getenv(kGuidedVariable);
  const bool own_window = OwnWindow(variable);
  switch (ChooseStartMode(argc, argv)) {
    case StartMode::kGuided:
      *status = RunGuided(stdin, stdout, ".", own_window);
      return true;
    case StartMode::kDroppedBackup:
      *status = RunDroppedBackup(argv[1], stdin, stdout, own_window);
      return true;
    case StartMode::kDroppedDatabase:
      *status = RunDroppedDatabase(argv[1], stdin, stdout, own_window);
      return true;
    case StartMode::kDroppedGameFolder:
      *status = RunGuided(stdin, stdout, WithoutTrailingSeparators(argv[1]), own_window);
      return true;
    case StartMode::kDroppedOther:
      *status = RunDroppedOther(argv[1], stdin, stdout, own_window);
      return true;
    case StartMode::kDroppedSeveral:
      *status = RunDroppedSeveral(argc - 1, stdin, stdout, own_window);
      return true;
    case StartMode::kUsage:
      break;
  }
  return false;
}

}  // namespace qrv
