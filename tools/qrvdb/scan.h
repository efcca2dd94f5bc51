// What qrvdb scan offers the guided mode: the databases that the utility lists for a game
// folder, and the readable report of one player file.
#pragma once

#include <string>
#include <vector>

namespace qrv {

inline constexpr char kSettingsFileName[] = "baseball.ini";

// A database that the utility lists.
struct ListedDatabase {
  int slot;            // 0 to 199: the settings file's PlayerPath<slot + 1>
  std::string folder;  // the folder text, as the settings file gives it, without trailing '\'
  std::string base;    // its player file's base path
};

// The databases that the utility would list for the game folder that is the working folder
// (its settings file read as the game reads it), in the list's order; none when the settings
// file is missing or lists no database of version 11.
std::vector<ListedDatabase> ListedDatabases();

// Writes qrvdb scan's readable report of the player file with base path `base` to standard
// output, reading it through the installed database library, which the caller has started.
// Returns the exit status, after an error line on standard error where it failed.
int ScanReport(const std::string& base);

}  // namespace qrv
