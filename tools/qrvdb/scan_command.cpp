// qrvdb scan: the counting pass as a report. Walks a player file read-only through the same
// player-file layer and database library as the utility and lists every record the
// correction table matches, with the fields its rule sets, then how many of those fields would
// really change. Writes nothing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/windows_path.h"
#include "corrections/correction_backup.h"
#include "corrections/correction_report.h"
#include "corrections/correction_table.h"
#include "locations/database_version.h"
#include "locations/game_folder.h"
#include "platform/database_library.h"
#include "platform/file_layer.h"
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

// Scans the player file with base path `base`. Exit status as the other commands.
int ScanPlayerFile(const std::string& base, const ScanOptions& options) {
  PlayerFile file;
  file.Define();
  if (base.size() >= kPlayerPathSize) return Fail(base, "the base path is too long");
  if (RefusedForJournal(base)) return kExitFailed;
  // A database that the utility never lists is said to be one first; its matches are still
  // listed, but nothing "would change" there.
  const std::string folder = HoldingFolder(base);
  const DatabaseVersion version = GetDatabaseVersion(folder.empty() ? "." : folder);
  const bool listed = version == 0 || version == kWantedVersion;
  if (!options.tsv && !listed) {
    PrintF(stdout,
           "This database is of version %d: zt2019fix lists only version %d databases\n"
           "and changes nothing here.\n",
           static_cast<int>(version), static_cast<int>(kWantedVersion));
  }
  file.SetName(base.c_str());
  if (file.OpenDefined(/*exclusive=*/false) != kFileOk) {
    return Fail(base, "cannot open the player file: " + LibraryRefusal());
  }

  PendingChanges changes;
  changes.Start(PathFolder(base));
  PlayerRecord record;
  std::int16_t read = file.First(kPlayerIndexKey, record);
  for (; read == kFileOk; read = file.Next(kPlayerIndexKey, record)) {
    if (!changes.Note(record)) continue;
    const std::string lines =
        options.tsv ? TabSeparatedMatch(record, *MatchCorrection(record), options.column)
                    : changes.last_lines();
    Print(stdout, lines);
  }
  static_cast<void>(file.Close());  // opened read-only: a refused close loses nothing read
  if (read != kFileNoMoreRecords) return Fail(base, "the player file cannot be read to its end");
  if (!options.tsv) {
    Print(stdout, ReadableMatchCount(static_cast<long>(changes.matched())));
    if (listed) {
      Print(stdout, ReadableChangeSummary(static_cast<long>(changes.matched()),
                                          static_cast<long>(changes.changed()),
                                          static_cast<long>(changes.changed_fields())));
    }
  }
  return kExitOk;
}

// Scans every database that the utility would list for the game folder, in the list's order.
int ScanGameFolder(const std::string& folder, ScanOptions options) {
  const std::vector<ListedDatabase> databases = ListGameDatabases(folder);
  if (databases.empty()) {
    return Fail(JoinPath(folder, kSettingsFileName), "lists no database of version 11");
  }
  int status = kExitOk;
  for (const ListedDatabase& database : databases) {
    if (options.tsv) {
      options.column = database.folder;
    } else {
      PrintF(stdout, "%sdatabase %s (PlayerPath%d)\n", &database == &databases.front() ? "" : "\n",
             database.folder.c_str(), database.slot + 1);
    }
    const int scanned = ScanPlayerFile(JoinPath(database.path, kPlayerFileName), options);
    if (scanned != kExitOk) status = scanned;
  }
  return status;
}

}  // namespace

int ScanReport(const std::string& base) {
  return ScanPlayerFile(base, ScanOptions{});
}

int RunScan(int argc, char** argv) {
  ReadingOptions reading;
  if (!ParseReadingOptions(argc, argv, /*takes_tsv=*/true, kUsageLine, &reading)) {
    return kExitUsage;
  }
  if (reading.operands.size() != 1 || reading.operands[0].empty()) {
    PrintF(stderr, "%s\n", kUsageLine);
    return kExitUsage;
  }
  ScanOptions options;
  options.tsv = reading.tsv;

  ReadingLibrary library(reading.library);
  if (!library.Start()) return kExitFailed;
  const std::string target = WithoutTrailingSeparators(reading.operands[0]);
  std::vector<FolderEntry> entries;
  if (Installed<FileLayer>::Current().ListFolder(target.c_str(), &entries) != FileResult::kOk) {
    return ScanPlayerFile(target, options);
  }
  return IsGameFolder(Installed<FileLayer>::Current(), target)
             ? ScanGameFolder(target, options)
             : ScanPlayerFile(JoinPath(target, kPlayerFileName), options);
}

}  // namespace qrv
