// The facts of the game folder that more than one program relies on: the mutex that the game
// and the utility hold while they run, the settings file, what makes a folder a game folder,
// and the databases the utility lists for one.
#pragma once

#include <string>
#include <vector>

#include "platform/file_layer.h"

namespace qrv {

// The named mutex (and window class) that the game holds while it runs; the utility and
// qrvdb's restore hold it too, so that none of them changes a database the others use.
inline constexpr char kGameMutexName[] = "Quorvathv11";

// The game's settings file, in the game folder.
inline constexpr char kSettingsFileName[] = "baseball.ini";

// The settings file as the utility names it: in the working folder, which must be the game
// folder.
inline const std::string kProfileFileName = std::string(".\\") + kSettingsFileName;

// True when `folder` is a game folder: it holds the settings file.
bool IsGameFolder(FileLayer& files, const std::string& folder);

// A database folder's files: its version file (its one byte tells the version), the
// legacy player file whose banner tells an older version, and the base name of its player file
// (the data file, its index and a journal are qrvplyr.*).
inline constexpr char kVersionFileName[] = "VER";
inline constexpr char kLegacyPlayerFileName[] = "PLYR200";
inline constexpr char kPlayerFileName[] = "qrvplyr";

// True when `entries`, a folder's listing, make it a database folder: it holds a player file
// (qrvplyr.* of any case), a version file or a legacy player file.
bool IsDatabaseFolder(const std::vector<FolderEntry>& entries);

// A database that the utility lists.
struct ListedDatabase {
  int slot;            // 0 to 199: the settings file's PlayerPath<slot + 1>
  std::string folder;  // the folder text, as the settings file gives it, without trailing '\'
  std::string path;    // that folder as reached from the working folder
};

// The databases that the utility would list for the game folder `game_folder` (its settings
// file read as the game reads it, folder texts relative to the game folder), in the list's
// order; none when the settings file is missing or lists no database of version 11. Reads
// through `files`; the working folder is left as it is.
std::vector<ListedDatabase> ListGameDatabases(FileLayer& files, const std::string& game_folder);

}  // namespace qrv
