// The game folder's facts: what a game folder is, and the databases the utility lists in one.
#include "locations/game_folder.h"

#include "base/ascii.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "locations/game_settings.h"
#include "platform/ini_reader.h"
#include "platform/sorted_list.h"

namespace qrv {
namespace {

// Whether `path` names its place from the working folder: no root, no drive.
bool IsRelative(const std::string& path) {
  return !path.empty() && path[0] != '\\' && path[0] != '/' &&
         !(path.size() >= 2 && path[1] == ':');
}

// `path` as reached from the working folder when it was written from `game_folder`.
std::string FromGameFolder(const std::string& game_folder, const std::string& path) {
  if (game_folder == "." || !IsRelative(path)) return path;
  return JoinPath(WithoutTrailingSeparators(game_folder), path);
}

// A file layer that reads relative paths from the game folder, as the game does: the settings
// and the version marks of its databases are then read where the game reads them, without a
// change of the process's working folder.
class FromGameFolderLayer final : public FileLayerWrapper {
 public:
  FromGameFolderLayer(FileLayer& inner, std::string game_folder)
      : FileLayerWrapper(inner), game_folder_(std::move(game_folder)) {}

  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    return inner().Open(From(path).c_str(), access, handle);
  }
  FileResult Probe(const char* path, std::uint64_t* size) override {
    return inner().Probe(From(path).c_str(), size);
  }
  FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) override {
    return inner().ListFolder(From(folder).c_str(), entries);
  }
  FileResult FullPath(const char* path, std::string* full) override {
    return inner().FullPath(From(path).c_str(), full);
  }

 private:
  std::string From(const char* path) const { return FromGameFolder(game_folder_, path); }

  std::string game_folder_;
};

}  // namespace

bool IsDatabaseFolder(const std::vector<FolderEntry>& entries) {
  const std::string player_file = std::string(kPlayerFileName) + '.';
  for (const FolderEntry& entry : entries) {
    if (entry.is_folder) continue;
    if ((entry.name.size() > player_file.size() &&
         StartsWithIgnoringAsciiCase(entry.name, player_file)) ||
        EqualIgnoringAsciiCase(entry.name, kVersionFileName) ||
        EqualIgnoringAsciiCase(entry.name, kLegacyPlayerFileName)) {
      return true;
    }
  }
  return false;
}

bool IsGameFolder(FileLayer& files, const std::string& folder) {
  std::uint64_t size = 0;
  return files.Probe(JoinPath(WithoutTrailingSeparators(folder), kSettingsFileName).c_str(),
                     &size) == FileResult::kOk;
}

std::vector<ListedDatabase> ListGameDatabases(const std::string& game_folder) {
  FromGameFolderLayer from_game_folder(Installed<FileLayer>::Current(), game_folder);
  ScopedUse<FileLayer> use{from_game_folder};
  IniFileReader reader(kProfileFileName);
  GameSettings settings;
  settings.Load(reader, kWantedVersion);
  SortedList list;
  settings.FillDatabaseList(list, kWantedVersion, 0);
  std::vector<ListedDatabase> databases;
  for (int entry = 0; entry < list.GetCount(); ++entry) {
    const int slot = static_cast<int>(list.GetItemData(entry));
    const std::string folder = settings.LocationFolder(slot);
    databases.push_back({slot, folder, FromGameFolder(game_folder, folder)});
  }
  return databases;
}

}  // namespace qrv
