// The game's database locations: 200 slots read from the settings file, the paths of files
// inside them, and the filling of the database list.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "locations/database_version.h"
#include "platform/database_list.h"
#include "platform/file_layer.h"
#include "platform/profile_reader.h"

namespace qrv {

inline constexpr int kLocationSlotCount = 200;

struct GameSettings {
  // Slot n: the folder of key PlayerPath<n+1> without trailing backslashes, if it held a
  // database of the wanted version when loaded; otherwise empty.
  std::array<std::string, kLocationSlotCount> location_slots;

  // Fills every slot from section "Locations" of the settings file that `reader` reads. The
  // versions are read through `files`, a relative folder text from `game_folder` (as the game
  // reads it; "." for the working folder).
  void Load(ProfileReader& reader, FileLayer& files, const std::string& game_folder,
            DatabaseVersion wanted_version);

  // The number of non-empty slots.
  int CountLocations() const;

  // A copy of slot `slot`'s folder (0 to 199), possibly empty.
  std::string LocationFolder(int slot) const;

  // The folder of slot `slot`, one backslash, then `file_name`.
  std::string FilePath(const char* file_name, int slot) const;

  // Fills `list` with the folders of the non-empty slots of `wanted_version`, each with its
  // slot number as item data, and selects the entry that `preselect_slot` calls for. The
  // versions are read again, as Load reads them.
  void FillDatabaseList(DatabaseList& list, FileLayer& files, const std::string& game_folder,
                        DatabaseVersion wanted_version, int preselect_slot) const;
};

// The folder text `folder`, written from the game folder `game_folder` as the settings file's
// are, as reached from the working folder: `folder` itself when it is absolute or
// `game_folder` is ".".
std::string FromGameFolder(const std::string& game_folder, const std::string& folder);

// Adds `text` to `list` and attaches `item_data` to it: the entry's index, or the list's
// error value when it was not added.
int AddComboItem(DatabaseList& list, const char* text, std::intptr_t item_data);

}  // namespace qrv
