// The screens of what is dropped on qrvdb.exe (or named after qrvdb): a backup folder, a
// database folder, anything else, or several things at once.
#include <cstdint>
#include <string>
#include <vector>

#include "backups/backup_names.h"
#include "base/windows_path.h"
#include "locations/database_version.h"
#include "locations/game_folder.h"
#include "tools/qrvdb/backup_commands.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/guided.h"
#include "tools/qrvdb/guided_session.h"

namespace qrv {
namespace {

// Runs one console conversation for whatever path or paths the program was started with. The entry
// points each build their own Conversation, say a title, tell the player what was given and wait
// for Enter before returning an exit status. The backup and database screens also build a Session,
// through which OfferRestore or ChooseBackupOf can change the player files; the other two only
// explain and return kExitFailed. Where a question may have been asked, talk.ended() is tested
// before the wait, so an input that ran out returns kExitFailed at once.
constexpr char kDroppedTitle[] = "qrvdb: a backup of a player database\n\n";
constexpr char kDroppedDatabaseTitle[] = "qrvdb: the backups of a player database\n\n";

// The folder `path` without trailing separators, as the file layer reaches it, and its full
// path for the screens where one can be had.
struct Dropped {
  std::string path;
  std::string full;
};

// Trailing separators go first, so a drop such as "zt2019fix-backup-20240101-235959/" still ends
// in the folder's name. When FullPath fails, `full` takes the trimmed path, so callers can use it
// without a check of their own.
Dropped DroppedPath(FileLayer& files, const std::string& dropped) {
  Dropped found{WithoutTrailingSeparators(dropped), ""};
  if (files.FullPath(found.path.c_str(), &found.full) != FileResult::kOk) found.full = found.path;
  return found;
}

// The title and first line of a screen that says what a database folder of another version
// is; "" for one of version 11 or none.
std::string OtherVersionWords(FileLayer& files, const std::string& database) {
  const DatabaseVersion version = GetDatabaseVersion(files, database);
  // A folder with no version found (0) gets no words here, so its caller goes on to the ordinary
  // list of backups.
  if (version == 0 || version == kWantedVersion) return {};
  return "This database is of version " + std::to_string(version) + ": zt2019fix lists only " +
         "version " + std::to_string(kWantedVersion) +
         " databases and never changes this one, so it took no backup of it. There is nothing "
         "to restore here.";
}

}  // namespace

int RunDroppedBackup(FileLayer& files, Process& process, const std::string& dropped, std::FILE* in,
                     std::FILE* out, bool own_window) {
  Conversation talk(in, out, own_window);
  // The two phrases are what a refusal tells the player to do next. This session has no menu or
  // list to return to, so both speak of another drop.
  Session session(talk, files, process, {"drop the backup on qrvdb.exe again", kDropAnother});
  const std::string backup = DroppedPath(files, dropped).full;
  // A path without a separator is left only when no full path could be had; its holding folder is
  // then the working folder.
  const std::string database =
      LastSeparator(backup) == std::string::npos ? std::string(".") : HoldingFolder(backup);
  DatabaseIdentity identity;
  // A failure clears whatever was filled in, so the backup is never compared with half an
  // identity, and the screen still describes it.
  if (IdentifyFolder(files, database, &identity) != FileResult::kOk) identity = {};
  CheckedBackup found{LastPathName(backup),
                      CheckBackup(files, backup, CheckDepth::kWhole, identity)};
  // A sound backup whose folder is no database folder was moved out of its own: it is told
  // as the backup it is, of its own database, and where it belongs.
  std::vector<FolderEntry> entries;
  const bool in_a_database =
      files.ListFolder(database.c_str(), &entries) == FileResult::kOk && IsDatabaseFolder(entries);
  // All three conditions are needed. A sound backup of League2020 standing in zt2019's folder has
  // in_a_database true, so it keeps kOtherDatabase and is refused further down as another
  // database's.
  const bool out_of_its_folder = found.check.problem == BackupProblem::kNone &&
                                 found.check.origin == BackupOrigin::kOtherDatabase &&
                                 !in_a_database;
  if (out_of_its_folder) found.check.origin = BackupOrigin::kThisDatabase;

  talk.Say(kDroppedTitle);
  talk.Say("Backup:   " + found.name + "\n");  // a backup's name is short
  talk.SayWrapped("Database: " + Shown(database));
  talk.SayWrapped(DescribeBackup(found), 2);
  int status = kExitOk;
  // This branch must come before the sound() test: the origin was set to kThisDatabase above, and
  // a restore could otherwise be offered into a folder that is no database.
  if (out_of_its_folder) {
    const DatabaseIdentity taken_of = NoteDatabase(found.check.note);
    talk.Say("\n");
    talk.SayWrapped(
        "This backup is not in its database's folder: it was taken of " + DatabaseWords(taken_of) +
        (taken_of.place.empty() ? "" : ", " + Shown(taken_of.place)) +
        ". qrvdb restores a backup only from inside its database's folder. Move this backup "
        "folder back into that folder, then drop it on qrvdb.exe again.");
  } else if (found.check.sound()) {
    // The identity found above goes along with the check. An answer of N is no failure and leaves
    // the exit status at kExitOk.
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
    // kByHand begins with a comma and finishes the sentence that kDropAnother starts, so the two
    // must stay in this order.
    talk.SayWrapped(std::string("It cannot be restored. ") + kDropAnother + kByHand);
  }
  if (talk.ended()) return kExitFailed;
  talk.WaitToClose();
  return status;
}

int RunDroppedDatabase(FileLayer& files, Process& process, const std::string& dropped,
                       std::FILE* in, std::FILE* out, bool own_window) {
  Conversation talk(in, out, own_window);
  Session session(talk, files, process,
                  {"drop the database folder on qrvdb.exe again", kChooseAnother});
  const Dropped database = DroppedPath(files, dropped);
  talk.Say(kDroppedDatabaseTitle);
  talk.SayWrapped("Database: " + Shown(database.full));
  // Only this status carries the outcome of ChooseBackupOf, whose return value is not used: going
  // back ends with kExitOk, a failed restore with 1.
  int status = kExitOk;
  std::vector<CheckedBackup> backups;
  const std::string other_version = OtherVersionWords(files, database.full);
  // The version alone does not end the screen: a version 10 folder that does hold backups still
  // gets the list. For version 11 the first test fails and BackupsOf is not called here.
  if (!other_version.empty() && BackupsOf(session, database.full, 0, &backups) && backups.empty()) {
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

// Settles what the path is by elimination: a folder if it can be listed, else a file if Probe
// finds it, else nothing of that name. Only a folder is then judged by its name.
int RunDroppedOther(FileLayer& files, const std::string& dropped, std::FILE* in, std::FILE* out,
                    bool own_window) {
  Conversation talk(in, out, own_window);
  const Dropped found = DroppedPath(files, dropped);
  std::vector<FolderEntry> entries;
  const bool folder = files.ListFolder(found.path.c_str(), &entries) == FileResult::kOk;
  talk.Say(kNoGameFolderTitle);
  std::uint64_t size = 0;
  const std::string name = LastPathName(found.path);
  if (!folder && files.Probe(found.path.c_str(), &size) == FileResult::kOk) {
    talk.SayWrapped("This is a file, not a folder: qrvdb looks after folders.");
  } else if (!folder) {
    talk.SayWrapped("There is no file or folder of this name:");
  } else if (KindOfName(name, /*is_folder=*/true) == OwnedName::kPartialFolder) {
    // The partial name is tested before the general one below, which would match it too and
    // wrongly call it a restore's working folder.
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
  // The checks above used the trimmed path; the player is shown the full one, which tells where a
  // relative name was looked for.
  talk.SayWrapped(Shown(found.full), 2);
  talk.SayWrapped(
      "Drop a backup folder (zt2019fix-backup-...), a database folder or the game folder on "
      "qrvdb.exe, or start qrvdb.exe in the game folder.");
  talk.WaitToClose();
  return kExitFailed;
}

// Takes only the number of things, not their paths or a FileLayer, so it cannot act on one of them
// by mistake.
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

}  // namespace qrv
