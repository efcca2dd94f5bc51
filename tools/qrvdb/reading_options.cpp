// Parsing the reading commands' options.
#include "tools/qrvdb/reading_options.h"

#include <cstdio>
#include <string_view>

#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

constexpr std::string_view kTsvOption = "--tsv";
constexpr std::string_view kAllOption = "--all";
// The "=" belongs to the prefix, so a bare "--library" does not match it and is reported as an
// unknown option.
constexpr std::string_view kLibraryOption = "--library=";
constexpr std::string_view kGameLibrary = "game";
constexpr std::string_view kEngineLibrary = "engine";

// Writes the reason of a usage error and the command's usage line; false, for the parser.
bool UsageError(const char* command, const std::string& reason, const char* usage) {
  PrintF(stderr, "qrvdb: %s: %s\n%s\n", command, reason.c_str(), usage);
  return false;
}

}  // namespace

bool ParseReadingOptions(int argc, char** argv, bool takes_tsv, const char* usage,
                         ReadingOptions* options) {
  const char* command = argv[0];
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // "-" alone is an operand: standard output for export.
    if (argument.size() < 2 || argument[0] != '-') {
      // The size test comes first, so an empty argument becomes an operand and argument[0] is read
      // only where there are two characters or more.
      options->operands.emplace_back(argument);
    } else if (takes_tsv && argument == kTsvOption) {
      // For a command with takes_tsv false, "--tsv" and "--all" match no branch and end as unknown
      // options.
      options->tsv = true;
    } else if (takes_tsv && argument == kAllOption) {
      options->all = true;
    } else if (argument.substr(0, kLibraryOption.size()) == kLibraryOption) {
      // For "--library=engine" the prefix is 10 characters long, so the name is "engine". When the
      // option is repeated, the last one wins.
      const std::string_view name = argument.substr(kLibraryOption.size());
      if (name == kEngineLibrary) {
        options->library = LibraryChoice::kEngine;
      } else if (name != kGameLibrary) {
        // A misspelt name is refused before the game's library is asked for, so its message never
        // speaks of an absent library.
        return UsageError(command, std::string(argument) + ": the library is game or engine",
                          usage);
      } else if (const char* absence = GameLibraryAbsence()) {
        return UsageError(command, std::string(argument) + ": " + absence, usage);
      } else {
        options->library = LibraryChoice::kGame;
      }
    } else {
      return UsageError(command, "unknown option " + std::string(argument), usage);
    }
  }
  return true;
}

}  // namespace qrv
