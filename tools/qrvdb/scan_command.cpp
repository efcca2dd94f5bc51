// qrvdb scan: the counting pass as a report. Walks a player file read-only through the same
// player-file layer and database library as the utility and lists every record the
// correction table matches, with the fields its rule sets, then how many of those fields would
// really change. Writes nothing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "corrections/correction_report.h"
#include "corrections/correction_table.h"
#include "locations/game_settings.h"
#include "platform/database_library.h"
#include "platform/ini_reader.h"
#include "platform/sorted_list.h"
#include "playerdb/player_file.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/reading_library.h"
#include "tools/qrvdb/reading_options.h"
#include "tools/qrvdb/scan.h"

namespace qrv {
namespace {

constexpr char kUsageLine[] =
    "usage: qrvdb scan [--tsv] [--library=game|engine] GAMEFOLDER|DBFOLDER|BASE";

struct ScanOptions {
  bool tsv = false;
  std::string column;  // tsv: the database's folder text as a first column, for game folders
};

void Report(const ScanOptions& options, const PlayerRecord& record, const CorrectionRule& rule) {
  const std::string lines =
      options.tsv ? TabSeparatedMatch(record, rule, options.column) : ReadableMatch(record, rule);
  std::fputs(lines.c_str(), stdout);
}

// Scans the player file with base path `base`. Exit status as the other commands.
int ScanPlayerFile(const std::string& base, const ScanOptions& options) {
  PlayerFile file;
  file.Define();
  if (base.size() >= kPlayerPathSize) {
    std::fprintf(stderr, "qrvdb: %s: the base path is too long\n", base.c_str());
    return kExitFailed;
  }
  file.SetName(base.c_str());
  if (file.OpenDefined(/*exclusive=*/false) != kFileOk) {
    std::fprintf(stderr, "qrvdb: %s: cannot open the player file: %s\n", base.c_str(),
                 LibraryRefusal().c_str());
    return kExitFailed;
  }

  long matched = 0;
  long changing_records = 0;
  long changing_fields = 0;
  PlayerRecord record;
  std::int16_t read = file.First(kPlayerIndexKey, record);
  for (; read == kFileOk; read = file.Next(kPlayerIndexKey, record)) {
    if (const CorrectionRule* rule = MatchCorrection(record)) {
      Report(options, record, *rule);
      ++matched;
      const int fields = ChangingFieldCount(record, *rule);
      changing_fields += fields;
      if (fields > 0) ++changing_records;
    }
  }
  file.Close();
  if (read != kFileNoMoreRecords) {
    std::fprintf(stderr, "qrvdb: %s: the player file cannot be read to its end\n", base.c_str());
    return kExitFailed;
  }
  if (!options.tsv) {
    std::fputs(ReadableMatchCount(matched).c_str(), stdout);
    std::fputs(ReadableChangeSummary(matched, changing_records, changing_fields).c_str(), stdout);
  }
  return kExitOk;
}

// Scans every database that the utility would list for the game folder, in the list's order.
int ScanGameFolder(const std::filesystem::path& folder, ScanOptions options) {
  // Folder texts in the settings file are relative to the game folder, as for the game.
  std::error_code error;
  std::filesystem::current_path(folder, error);
  if (error) {
    std::fprintf(stderr, "qrvdb: %s: cannot enter the game folder\n", folder.string().c_str());
    return kExitFailed;
  }
  const std::vector<ListedDatabase> databases = ListedDatabases();
  if (databases.empty()) {
    std::fprintf(stderr, "qrvdb: %s: lists no database of version 11\n",
                 (folder / kSettingsFileName).string().c_str());
    return kExitFailed;
  }

  int status = kExitOk;
  for (const ListedDatabase& database : databases) {
    if (options.tsv) {
      options.column = database.folder;
    } else {
      std::printf("%sdatabase %s (PlayerPath%d)\n", &database == &databases.front() ? "" : "\n",
                  database.folder.c_str(), database.slot + 1);
    }
    const int scanned = ScanPlayerFile(database.base, options);
    if (scanned != kExitOk) status = scanned;
  }
  return status;
}

}  // namespace

std::vector<ListedDatabase> ListedDatabases() {
  IniFileReader reader(std::string(".\\") + kSettingsFileName);
  GameSettings settings;
  settings.Load(reader, kWantedVersion);
  SortedList list;
  settings.FillDatabaseList(list, kWantedVersion, 0);
  std::vector<ListedDatabase> databases;
  for (int entry = 0; entry < list.GetCount(); ++entry) {
    const int slot = static_cast<int>(list.GetItemData(entry));
    databases.push_back(
        {slot, settings.LocationFolder(slot), settings.FilePath(kPlayerFileName, slot)});
  }
  return databases;
}

int ScanReport(const std::string& base) {
  return ScanPlayerFile(base, ScanOptions{});
}

int RunScan(int argc, char** argv) {
  ReadingOptions reading;
  if (!ParseReadingOptions(argc, argv, /*takes_tsv=*/true, kUsageLine, &reading)) {
    return kExitUsage;
  }
  if (reading.operands.size() != 1 || reading.operands[0].empty()) {
    std::fprintf(stderr, "%s\n", kUsageLine);
    return kExitUsage;
  }
  ScanOptions options;
  options.tsv = reading.tsv;
  const char* target = reading.operands[0].c_str();

  ReadingLibrary library(reading.library);
  if (!library.Start()) return kExitFailed;
  const std::filesystem::path path(target);
  std::error_code error;
  int status;
  if (std::filesystem::is_directory(path, error)) {
    status = std::filesystem::exists(path / kSettingsFileName, error)
                 ? ScanGameFolder(path, options)
                 : ScanPlayerFile((path / kPlayerFileName).string(), options);
  } else {
    status = ScanPlayerFile(target, options);
  }
  return status;
}

}  // namespace qrv
