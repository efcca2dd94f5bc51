// qrvdb scan: the counting pass as a report. Walks a player file read-only through the same
// player-file layer and database library as the utility and lists every record the
// correction table matches, with the fields its rule sets, then how many of those fields would
// really change. Writes nothing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/windows_path.h"
#include "base/wrapped_text.h"
#include "corrections/correction_backup.h"
#include "corrections/correction_report.h"
#include "corrections/correction_table.h"
#include "isam/isam_format.h"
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
    "usage: qrvdb scan [--tsv] [--all] [--library=game|engine] GAMEFOLDER|DBFOLDER|BASE";

struct ScanOptions {
  bool tsv = false;
  bool all = false;    // the readable report shows the unchanged values too
  std::string column;  // tsv: the database's folder text as a first column, for game folders
};

// The error line of a scan, as Fail writes it, kept for the caller to write.
void Failed(ScanReportText* scan, const std::string& path, const std::string& text) {
  scan->status = kExitFailed;
  scan->error = "qrvdb: " + Shown(path) + ": " + text + "\n";
}

// Scans the player file with base path `base` into *scan.
void ScanPlayerFile(FileLayer& files, const std::string& base, const ScanOptions& options,
                    ScanReportText* scan) {
  *scan = {kExitOk, {}, {}};
  if (base.size() >= kPlayerPathSize) {
    return Failed(scan, base,
                  "the path is longer than the game's library takes: move the game folder to "
                  "a shorter path");
  }
  // A database that the utility never lists is said to be one, and nothing more: nothing
  // would change there.
  const std::string folder = HoldingFolder(base);
  const DatabaseVersion version = GetDatabaseVersion(files, folder.empty() ? "." : folder);
  const bool listed = version == 0 || version == kWantedVersion;
  if (!options.tsv && !listed) {
    scan->report = "This database is of version " + std::to_string(version) +
                   ": zt2019fix lists only version " + std::to_string(kWantedVersion) +
                   " databases and changes nothing here.\n";
    return;
  }
  if (RefusedForJournal(files, base)) {
    scan->status = kExitFailed;
    return;
  }
  PlayerFile file;
  file.Define();
  file.SetName(base.c_str());
  if (file.OpenDefined(PlayerFile::Access::kReadOnly) != kFileOk)
    return Failed(scan, base, LibraryRefusal());

  PendingChanges changes;
  changes.Start(PathFolder(base));
  PlayerRecord record;
  std::int16_t read = file.First(kPlayerIndexKey, record);
  for (; read == kFileOk; read = file.Next(kPlayerIndexKey, record)) {
    if (!changes.Note(record)) continue;
    scan->report +=
        options.tsv   ? TabSeparatedMatch(record, *MatchCorrection(record), options.column)
        : options.all ? ReadableMatch(record, *MatchCorrection(record), ReportDetail::kEverything)
                      : changes.last_lines();
  }
  static_cast<void>(file.Close());  // opened read-only: a refused close loses nothing read
  if (read != kFileNoMoreRecords) return Failed(scan, base, LibraryRefusal());
  if (!options.tsv) {
    scan->report += ReadableChangeSummary(static_cast<long>(changes.matched()),
                                          static_cast<long>(changes.changed()),
                                          static_cast<long>(changes.changed_fields()));
  }
}

// Writes what a scan found: the report (unwrapped for --tsv, for tools), then its error line.
int Write(const ScanReportText& scan, const ScanOptions& options) {
  if (options.tsv) {
    PrintUnwrapped(stdout, scan.report);
  } else {
    Print(stdout, scan.report);
  }
  if (!scan.error.empty()) Print(stderr, scan.error);
  return scan.status;
}

// Scans every database that the utility would list for the game folder, in the list's order.
int ScanGameFolder(FileLayer& files, const std::string& folder, ScanOptions options) {
  const std::vector<ListedDatabase> databases = ListGameDatabases(files, folder);
  if (databases.empty()) {
    return Fail(JoinPath(folder, kSettingsFileName),
                "lists no database of version 11: there is nothing here that zt2019fix would "
                "change");
  }
  int status = kExitOk;
  for (const ListedDatabase& database : databases) {
    if (options.tsv) {
      options.column = database.folder;
    } else {
      Print(stdout, std::string(&database == &databases.front() ? "" : "\n") +
                        "What zt2019fix would change in " + Unbreakable(database.folder) + ":\n");
    }
    ScanReportText scan;
    ScanPlayerFile(files, JoinPath(database.path, kPlayerFileName), options, &scan);
    if (Write(scan, options) != kExitOk) status = kExitFailed;
  }
  return status;
}

}  // namespace

ScanReportText ScanReport(FileLayer& files, const std::string& base) {
  ScanReportText scan;
  ScanPlayerFile(files, base, ScanOptions{}, &scan);
  return scan;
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
  options.all = reading.all;

  ReadingLibrary library(reading.library);
  if (!library.Start()) return kExitFailed;
  const std::string target = WithoutTrailingSeparators(reading.operands[0]);
  FileLayer& files = Installed<FileLayer>::Current();
  std::vector<FolderEntry> entries;
  ScanReportText scan;
  if (files.ListFolder(target.c_str(), &entries) == FileResult::kOk) {
    if (IsGameFolder(files, target)) return ScanGameFolder(files, target, options);
    ScanPlayerFile(files, JoinPath(target, kPlayerFileName), options, &scan);
    return Write(scan, options);
  }
  // No folder: a player file's base path, or a mistyped name.
  std::uint64_t size = 0;
  const std::string data = isam_format::DataPath(target);
  const std::string index = isam_format::IndexPath(target);
  if (files.Probe(data.c_str(), &size) == FileResult::kNotFound &&
      files.Probe(index.c_str(), &size) == FileResult::kNotFound) {
    return Fail(target,
                "there is no folder or player file of this name: check the name; qrvdb scan "
                "takes the game folder or a database folder, as .\\Databases\\zt2019");
  }
  ScanPlayerFile(files, target, options, &scan);
  return Write(scan, options);
}

}  // namespace qrv
