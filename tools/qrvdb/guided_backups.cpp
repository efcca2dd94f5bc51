// The guided mode's backups: the list of a database's backups, the offer of one, and the
// restore after a Y, in the player's words.
#include <algorithm>
#include <string>
#include <vector>

#include "backups/backup_names.h"
#include "backups/restore_backup.h"
#include "base/ascii.h"
#include "base/windows_path.h"
#include "base/wrapped_text.h"
#include "tools/qrvdb/backup_commands.h"
#include "tools/qrvdb/backup_words.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/guided_session.h"

namespace qrv {
namespace {

constexpr char kNothingRestored[] = "Nothing was restored.";
constexpr char kCloseBeforeStarting[] =
    "Close this window before you start the game or zt2019fix again.\n";
constexpr char kCloseTheGame[] = "Close the game and zt2019fix before you go on.";
constexpr char kYesOrNo[] = "Type Y or N and press Enter (Enter alone: N): ";

// Holds the game's mutex for the session: true when it is held, false after saying why not.
bool HoldMutex(Session& session) {
  const MutexResult mutex = session.mutex.Take();
  if (mutex == MutexResult::kHeld) return true;
  session.talk.Say("\n");
  session.talk.SayWrapped(mutex == MutexResult::kInUse
                              ? "The game, zt2019fix or another qrvdb is running. Close it, then " +
                                    std::string(session.asking.again) + ". " + kNothingRestored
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
  RestoreRequest request;
  request.database = database;
  request.named = named;
  if (IdentifyFolder(session.files, database, &request.identity) != FileResult::kOk) {
    talk.SayWrapped("The folder " + Shown(database) + " cannot be read. " + kNothingRestored);
    return false;
  }
  const RestoreOutcome outcome = RestoreBackup(session.files, session.process, request);
  talk.SayWrapped(GuidedRestoreWords(request, outcome, session.asking));
  if (outcome.changed_player_files()) talk.Say(kCloseBeforeStarting);
  return outcome.holds_backup();
}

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

}  // namespace

Asked OfferRestore(Session& session, const std::string& database, const CheckedBackup& listed,
                   const DatabaseIdentity& identity, int* status) {
  FileLayer& files = session.files;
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
                            "). It cannot be restored. " + session.asking.another + kByHand);
    *status = kExitFailed;
    return Asked::kFailed;
  }
  // Sound here means read whole: the backup's own files are what its manifest lists.
  if (HoldsBackupAlready(files, database, JoinPath(database, backup.name), backup.check)) {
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

bool BackupsOf(Session& session, const std::string& database, std::size_t indent,
               std::vector<CheckedBackup>* backups) {
  backups->clear();
  DatabaseIdentity identity;
  FileResult listed = IdentifyFolder(session.files, database, &identity);
  if (listed == FileResult::kOk) {
    listed = ListBackups(session.files, database, CheckDepth::kLengths, identity, backups);
  }
  if (listed == FileResult::kOk) return true;
  session.talk.SayWrapped(
      listed == FileResult::kNotFound ? "The folder is not there." : "The folder cannot be read.",
      indent);
  return false;
}

Asked ChooseBackupOf(Session& session, const std::string& database, const std::string& shown,
                     int* status) {
  Conversation& talk = session.talk;
  if (RestorePending(session.files, database)) {
    return OfferToFinish(session, database, status);
  }
  std::vector<CheckedBackup> backups;
  talk.Say("\n");
  if (!BackupsOf(session, database, 0, &backups)) return Asked::kNo;
  if (backups.empty()) {
    talk.SayWrapped(AsciiCapitalised(shown) +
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
      list += backup.name + "\n" + WrapParagraph(DescribeBackup(backup), 4);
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
            WrapParagraph(DescribeBackup(backups[i]), 4);
  }
  if (!talk.ShowPaged(list, kScreenLines - 3) && talk.ended()) return Asked::kNo;
  const int count = static_cast<int>(backups.size());
  const int chosen = talk.AskNumber(NumberPrompt(count), count, /*back=*/true);
  if (chosen <= 0) return Asked::kBack;
  DatabaseIdentity identity;
  if (IdentifyFolder(session.files, database, &identity) != FileResult::kOk) identity = {};
  return OfferRestore(session, database, backups[chosen - 1], identity, status);
}

}  // namespace qrv
