// How qrvdb starts without a command: the guided mode, or the screen of what was dropped on
// it, chosen from its arguments.
#include "tools/qrvdb/guided.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backups/backup_names.h"
#include "base/windows_path.h"
#include "locations/game_folder.h"
#include "platform/console.h"
#include "tools/qrvdb/guided_session.h"

namespace qrv {
namespace {

// What one dropped argument is: a backup folder, a game folder, a database folder (one holding
// a player file, a version file or anything else of the utility's), or none of them (a backup
// cut short among them, whatever it holds).
StartMode KindOfDropped(FileLayer& files, const char* argument) {
  const std::string path = WithoutTrailingSeparators(argument);
  if (path.empty()) return StartMode::kUsage;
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
bool NamesAPath(FileLayer& files, const char* argument) {
  const std::string path = WithoutTrailingSeparators(argument);
  if (path.empty()) return false;
  if (std::strpbrk(argument, "\\/:") != nullptr) return true;
  std::uint64_t size = 0;
  std::vector<FolderEntry> entries;
  return files.Probe(path.c_str(), &size) == FileResult::kOk ||
         files.ListFolder(path.c_str(), &entries) == FileResult::kOk;
}

}  // namespace

StartMode ChooseStartMode(FileLayer& files, int argc, char** argv) {
  if (argc == 1) return StartMode::kGuided;
  for (int i = 1; i < argc; ++i) {
    // From a prompt, a word that names nothing is a command that is not known.
    if (!Installed<Console>::Current().HasConsoleToItself() && !NamesAPath(files, argv[i])) {
      return StartMode::kUsage;
    }
    if (argv[i][0] == '\0') return StartMode::kUsage;
  }
  if (argc > 2) return StartMode::kDroppedSeveral;
  return KindOfDropped(files, argv[1]);
}

bool OwnWindow(const char* guided_variable) {
  const bool forced = guided_variable != nullptr && std::strcmp(guided_variable, "1") == 0;
  return forced || Installed<Console>::Current().HasConsoleToItself();
}

int RunGuided(FileLayer& files, Process& process, std::FILE* in, std::FILE* out,
              const std::string& game_folder, bool own_window) {
  Conversation talk(in, out, own_window);
  Session session(talk, files, process, {"choose 2 again", kChooseAnother});
  return Guide(session, game_folder);
}

bool RunWithoutCommand(int argc, char** argv, int* status) {
  FileLayer& files = Installed<FileLayer>::Current();
  Process& process = Installed<Process>::Current();
  const bool own_window = OwnWindow(std::getenv(kGuidedVariable));
  switch (ChooseStartMode(files, argc, argv)) {
    case StartMode::kGuided:
      *status = RunGuided(files, process, stdin, stdout, ".", own_window);
      return true;
    case StartMode::kDroppedBackup:
      *status = RunDroppedBackup(files, process, argv[1], stdin, stdout, own_window);
      return true;
    case StartMode::kDroppedDatabase:
      *status = RunDroppedDatabase(files, process, argv[1], stdin, stdout, own_window);
      return true;
    case StartMode::kDroppedGameFolder:
      *status =
          RunGuided(files, process, stdin, stdout, WithoutTrailingSeparators(argv[1]), own_window);
      return true;
    case StartMode::kDroppedOther:
      *status = RunDroppedOther(files, argv[1], stdin, stdout, own_window);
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