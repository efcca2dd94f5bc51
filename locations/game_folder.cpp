// The game folder's facts: what a game folder is, and the databases the utility lists in one.
#include "locations/game_folder.h"

#include "base/ascii.h"
#include "base/text.h"
#include "base/windows_path.h"
#include "locations/game_settings.h"
#include "platform/ini_reader.h"
#include "platform/sorted_list.h"

namespace qrv {

// Recognises game and database folders and lists a game folder's databases. The listing runs the
// settings file through GameSettings: Load fills the slots, FillDatabaseList reads the versions
// again and puts the entries into a sorted list, and each entry's item data leads back to its
// slot.
bool IsDatabaseFolder(const std::vector<FolderEntry>& entries) {
  const std::string player_file = std::string(kPlayerFileName) + '.';
  for (const FolderEntry& entry : entries) {
    if (entry.is_folder) continue;
    // The name has to go on after the dot: "qrvplyr.dat" counts, a bare "qrvplyr." does not.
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

std::vector<ListedDatabase> ListGameDatabases(FileLayer& files, const std::string& game_folder) {
  IniFileReader reader(files, JoinPath(WithoutTrailingSeparators(game_folder), kSettingsFileName));
  GameSettings settings;
  settings.Load(reader, files, game_folder, kWantedVersion);
  SortedList list;
  // The final 0 just steers the selection, which is not read here, so it has no effect on the
  // result.
  settings.FillDatabaseList(list, files, game_folder, kWantedVersion, 0);
  std::vector<ListedDatabase> databases;
  for (int entry = 0; entry < list.GetCount(); ++entry) {
    // The list is sorted, so an entry's index is not its slot number.
    const int slot = static_cast<int>(list.GetItemData(entry));
    const std::string folder = settings.LocationFolder(slot);
    databases.push_back({slot, folder, FromGameFolder(game_folder, folder)});
  }
  return databases;
}

}  // namespace qrv
