// The guided mode in a game folder: the first screen of its databases, the menu, and what the
// utility would change in one.
#include <algorithm>
#include <string>
#include <vector>

#include "backups/restore_backup.h"
#include "base/windows_path.h"
#include "base/wrapped_text.h"
#include "locations/game_folder.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/guided_session.h"
#include "tools/qrvdb/reading_options.h"
#include "tools/qrvdb/scan.h"

namespace qrv {
namespace {

constexpr char kGuidedTitle[] = "qrvdb: the player databases of this game folder\n\n";
constexpr char kMenu[] =
    "What would you like to do?\n"
    "1) See what zt2019fix would change in a database\n"
    "2) Restore a backup of a database\n"
    "3) Quit\n";
constexpr int kMenuScan = 1;
constexpr int kMenuRestore = 2;
constexpr int kMenuQuit = 3;

// One database of the first screen, in a line or two: its number and folder, then how many
// backups it has and when the newest was taken ("2 backups, the newest taken ..."), and a
// restore cut short. The backups themselves are listed when one is to be chosen.
void ShowDatabaseSummary(Session& session, int number, const ListedDatabase& database) {
  Conversation& talk = session.talk;
  std::vector<CheckedBackup> backups;
  const std::string head = std::to_string(number) + ") " + Unbreakable(database.folder);
  talk.SayWrapped(head);
  if (!BackupsOf(session, database.path, 4, &backups)) return;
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
  if (RestorePending(session.files, database.path)) {
    talk.SayWrapped("A restore of this database was cut short: choose " +
                        std::to_string(kMenuRestore) + " to finish it.",
                    4);
  }
}

// The first screen: the databases, each in a line or two, then the menu.
void ShowDatabases(Session& session, const std::vector<ListedDatabase>& databases) {
  session.talk.Say(kGuidedTitle);
  for (std::size_t i = 0; i < databases.size(); ++i) {
    ShowDatabaseSummary(session, static_cast<int>(i + 1), databases[i]);
  }
  session.talk.Say("\n");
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
bool ShowChanges(Session& session, const std::vector<ListedDatabase>& databases, int* status) {
  Conversation& talk = session.talk;
  const ListedDatabase* database = ChooseDatabase(talk, databases);
  if (database == nullptr) return false;
  std::string heading = "\n";
  heading += WrapParagraph("What zt2019fix would change in " + Unbreakable(database->folder) +
                               " (nothing is changed now):",
                           0);
  ReadingLibrary library(DefaultLibraryChoice());
  ScanReportText scan{kExitFailed, {}, {}};
  if (library.Start()) scan = ScanReport(session.files, JoinPath(database->path, kPlayerFileName));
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
    const std::size_t used = LineCount(heading) + LineCount(WrapParagraph(summary, 0)) + 1;
    if (!talk.ShowPaged(lines, kScreenLines - 2 - used)) return !talk.ended();
  }
  return true;
}

}  // namespace

int Guide(Session& session, const std::string& folder) {
  Conversation& talk = session.talk;
  FileLayer& files = session.files;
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
    if (show_databases) ShowDatabases(session, databases);
    show_databases = true;
    talk.Say(kMenu);
    const int choice = talk.AskNumber("Type 1, 2 or 3 and press Enter: ", kMenuQuit,
                                      /*back=*/false);
    bool shown = false;  // something stays on the screen until Enter
    if (choice == kMenuScan) shown = ShowChanges(session, databases, &status);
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

}  // namespace qrv
