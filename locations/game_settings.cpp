// The location slots, the paths of files in them, and the database list.
#include "locations/game_settings.h"

#include <algorithm>

namespace qrv {

int GameSettings::CountLocations() const {
  return static_cast<int>(std::count_if(location_slots.begin(), location_slots.end(),
                                        [](const std::string& slot) { return !slot.empty(); }));
}

std::string GameSettings::LocationFolder(int slot) const { return location_slots[slot]; }

std::string GameSettings::FilePath(const char* file_name, int slot) const {
  return location_slots[slot] + "\\" + file_name;
}

int AddComboItem(DatabaseList& list, const char* text, std::intptr_t item_data) {
  const int index = list.AddString(text);
  if (index != DatabaseList::kError && index != DatabaseList::kErrorSpace) {
    list.SetItemData(index, item_data);
  }
  return index;
}

}  // namespace qrv
