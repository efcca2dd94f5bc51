// The location slots, the paths of files in them, and the database list.
#include "locations/game_settings.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/windows_path.h"

namespace qrv {
namespace {

constexpr char kLocationsSection[] = "Locations";
constexpr char kSlotKeyFormat[] = "PlayerPath%d";  // slot n is key number n + 1

// CB_SELECTSTRING's start for a search of the whole list from the top.
constexpr int kSearchFromTop = -1;
constexpr int kFirstEntry = 0;

// Whether `path` names its place from the working folder: no root, no drive.
bool IsRelative(const std::string& path) {
  return !path.empty() && path[0] != '\\' && path[0] != '/' &&
         !(path.size() >= 2 && path[1] == ':');
}

}  // namespace

std::string FromGameFolder(const std::string& game_folder, const std::string& folder) {
  if (game_folder == "." || !IsRelative(folder)) return folder;
  return JoinPath(WithoutTrailingSeparators(game_folder), folder);
}

void GameSettings::Load(ProfileReader& reader, FileLayer& files, const std::string& game_folder,
                        DatabaseVersion wanted_version) {
  for (int slot = 0; slot < kLocationSlotCount; ++slot) {
    char key[sizeof kSlotKeyFormat + 16];
    std::snprintf(key, sizeof key, kSlotKeyFormat, slot + 1);
    std::string folder = reader.GetProfileString(kLocationsSection, key);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (!folder.empty() &&
        GetDatabaseVersion(files, FromGameFolder(game_folder, folder)) != wanted_version) {
      folder.clear();
    }
    location_slots[slot] = std::move(folder);
  }
}

int GameSettings::CountLocations() const {
  return static_cast<int>(std::count_if(location_slots.begin(), location_slots.end(),
                                        [](const std::string& slot) { return !slot.empty(); }));
}

std::string GameSettings::LocationFolder(int slot) const {
  return location_slots[slot];
}

std::string GameSettings::FilePath(const char* file_name, int slot) const {
  return JoinPath(location_slots[slot], file_name);
}

void GameSettings::FillDatabaseList(DatabaseList& list, FileLayer& files,
                                    const std::string& game_folder, DatabaseVersion wanted_version,
                                    int preselect_slot) const {
  list.ResetContent();
  for (int slot = 0; slot < kLocationSlotCount; ++slot) {
    const std::string& folder = location_slots[slot];
    if (folder.empty() ||
        GetDatabaseVersion(files, FromGameFolder(game_folder, folder)) != wanted_version) {
      continue;
    }
    AddComboItem(list, folder.c_str(), slot);
  }
  // The preselected slot's text picks the first entry from the top that begins with it,
  // listed or not; without a pick the list's first entry is taken.
  const std::string& preselect = location_slots[preselect_slot];
  if (!preselect.empty()) list.SelectString(kSearchFromTop, preselect.c_str());
  if (list.GetCurSel() == DatabaseList::kError) list.SetCurSel(kFirstEntry);
}

int AddComboItem(DatabaseList& list, const char* text, std::intptr_t item_data) {
  const int index = list.AddString(text);
  if (index != DatabaseList::kError && index != DatabaseList::kErrorSpace) {
    list.SetItemData(index, item_data);
  }
  return index;
}

}  // namespace qrv
