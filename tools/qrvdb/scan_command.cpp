// qrvdb scan: the counting pass as a report. Walks a player file read-only through the same
// player-file layer as the utility and lists every record the correction table matches,
// with the fields its rule sets. Writes nothing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "corrections/correction_table.h"
#include "isam/engine_library.h"
#include "isam/isam_build.h"
#include "locations/game_settings.h"
#include "platform/database_library.h"
#include "platform/ini_reader.h"
#include "platform/sorted_list.h"
#include "playerdb/player_file.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/field_text.h"
#include "tools/qrvdb/player_layout.h"

namespace qrv {
namespace {

constexpr char kUsageLine[] = "usage: qrvdb scan [--tsv] GAMEFOLDER|DATABASEFOLDER|BASE\n";
constexpr char kSettingsFile[] = "baseball.ini";

// One field that a matched rule sets, with its value before and after the rule.
struct FieldChange {
  const char* field;
  std::string old_value;
  std::string new_value;
  bool text;  // first_name: shown quoted in the readable report
};

// The fields `rule` sets, in record order, also where a corrected record already holds them.
std::vector<FieldChange> Changes(const CorrectionRule& rule, const PlayerRecord& before) {
  PlayerRecord after = before;
  ApplyCorrection(rule, after);
  std::vector<FieldChange> changes;
  if (rule.new_first_name[0] != '\0') {
    changes.push_back({"first_name", EscapedText(first_name_text(before)),
                       EscapedText(first_name_text(after)), true});
  }
  if (rule.rating_field != RatingField::none) {
    changes.push_back({RatingFieldName(rule.rating_field),
                       std::to_string(*RatingByte(before, rule.rating_field)),
                       std::to_string(*RatingByte(after, rule.rating_field)), false});
  }
  return changes;
}

struct ScanOptions {
  bool tsv = false;
  std::string column;  // tsv: the database's folder text as a first column, for game folders
};

void Report(const ScanOptions& options, const PlayerRecord& record, const CorrectionRule& rule) {
  const int local_id = record.local_id.get();
  const unsigned universal_id = record.universal_id.get();
  const unsigned stint_type = record.stint_type;
  const std::vector<FieldChange> changes = Changes(rule, record);
  if (options.tsv) {
    for (const FieldChange& change : changes) {
      if (!options.column.empty()) std::printf("%s\t", options.column.c_str());
      std::printf("%d\t%u\t%u\t%s\t%s\t%s\n", local_id, universal_id, stint_type, change.field,
                  change.old_value.c_str(), change.new_value.c_str());
    }
    return;
  }
  std::printf("local_id %d  universal_id %u  stint_type %u  display_name \"%s\"\n", local_id,
              universal_id, stint_type, EscapedText(display_name_text(record)).c_str());
  for (const FieldChange& change : changes) {
    const char* quote = change.text ? "\"" : "";
    std::printf("  %s %s%s%s -> %s%s%s\n", change.field, quote, change.old_value.c_str(), quote,
                quote, change.new_value.c_str(), quote);
  }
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
    const IsamError why = VerifyIsamFile(PlatformFileLayer(), base, PlayerFileLayout(), nullptr);
    std::fprintf(stderr, "qrvdb: %s: cannot open the player file: %s\n", base.c_str(),
                 why == kIsamOk ? "refused" : IsamErrorText(why));
    return kExitFailed;
  }

  long matched = 0;
  PlayerRecord record;
  std::int16_t read = file.First(kPlayerIndexKey, record);
  for (; read == kFileOk; read = file.Next(kPlayerIndexKey, record)) {
    if (const CorrectionRule* rule = MatchCorrection(record)) {
      Report(options, record, *rule);
      ++matched;
    }
  }
  file.Close();
  if (read != kFileNoMoreRecords) {
    std::fprintf(stderr, "qrvdb: %s: the player file cannot be read to its end\n", base.c_str());
    return kExitFailed;
  }
  if (!options.tsv) std::printf("%ld matching record%s\n", matched, matched == 1 ? "" : "s");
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
  IniFileReader reader(std::string(".\\") + kSettingsFile);
  GameSettings settings;
  settings.Load(reader, kWantedVersion);
  SortedList list;
  settings.FillDatabaseList(list, kWantedVersion, 0);
  if (list.GetCount() == 0) {
    std::fprintf(stderr, "qrvdb: %s: lists no database of version 11\n",
                 (folder / kSettingsFile).string().c_str());
    return kExitFailed;
  }
  int status = kExitOk;
  for (int entry = 0; entry < list.GetCount(); ++entry) {
    const int slot = static_cast<int>(list.GetItemData(entry));
    const std::string location = settings.LocationFolder(slot);
    if (options.tsv) {
      options.column = location;
    } else {
      std::printf("%sdatabase %s (PlayerPath%d)\n", entry == 0 ? "" : "\n", location.c_str(),
                  slot + 1);
    }
    const int scanned = ScanPlayerFile(settings.FilePath(kPlayerFileName, slot), options);
    if (scanned != kExitOk) status = scanned;
  }
  return status;
}

}  // namespace

int RunScan(int argc, char** argv) {
  ScanOptions options;
  const char* target = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tsv") == 0) {
      options.tsv = true;
    } else if (target == nullptr && argv[i][0] != '\0') {
      target = argv[i];
    } else {
      target = nullptr;
      break;
    }
  }
  if (target == nullptr || argc > 3) {
    std::fputs(kUsageLine, stderr);
    return kExitUsage;
  }

  Installed<DatabaseLibrary>::Use(&EngineDatabaseLibrary());
  if (OpenDatabaseLibrary() != 1) {
    std::fputs("qrvdb: the database library does not start\n", stderr);
    return kExitFailed;
  }
  const std::filesystem::path path(target);
  std::error_code error;
  int status;
  if (std::filesystem::is_directory(path, error)) {
    status = std::filesystem::exists(path / kSettingsFile, error)
                 ? ScanGameFolder(path, options)
                 : ScanPlayerFile((path / kPlayerFileName).string(), options);
  } else {
    status = ScanPlayerFile(target, options);
  }
  CloseDatabaseLibrary();
  return status;
}

}  // namespace qrv
