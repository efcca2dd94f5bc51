// qrvdb demo DIR: writes a sample game folder of synthetic players with invented names, for
// trying the utility out and for its end-to-end tests.
//
//   DIR/baseball.ini             [Locations] PlayerPath1..5, folders relative to DIR
//   DIR/Databases/zt2019         a fresh install of the season download: every correction
//                                rule matches exactly one record of it
//   DIR/Databases/League2020     a league into which zt2019 players were imported after trades,
//                                under other local_ids, among players of its own
//   DIR/Databases/Fantasy        players of the league's own only: nothing matches
//   DIR/Databases/Classic10      a database of format version 10 (not listed by the utility)
//   DIR/Databases/Legacy         an old folder with only PLYR200, version 4 (not listed)
//
// A player who played for several teams has one record per team (stint_type 2) and a combined
// record (stint_type 3) whose statistics are the item-by-item sums of its shares', as the game
// keeps them. The game folder is meant to be the working folder: its texts are .\Databases\...
// Refuses to overwrite: when any file it would write exists already, nothing is written. Every
// file and folder goes through the installed file layer; a demo that cannot be written whole
// removes again what it made, and says which file failed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/windows_path.h"
#include "corrections/correction_table.h"
#include "isam/isam_format.h"
#include "locations/game_folder.h"
#include "platform/database_library.h"
#include "platform/durable_files.h"
#include "platform/file_layer.h"
#include "platform/platform_path.h"
#include "playerdb/player_file_layout.h"
#include "playerdb/player_record.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

constexpr std::uint8_t kVersionCurrent = 11;
constexpr std::uint8_t kVersionClassic = 10;
constexpr std::size_t kLegacyBannerOffset = 248390;
constexpr std::size_t kLegacyFileLength = 248398 + 1024;
constexpr char kLegacyBanner[] = "ver 3.04";
constexpr const char* kPlayerFileBase = kPlayerFileName;

// A small fixed-seed generator, so that every demo folder is byte for byte the same.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Roll(std::uint32_t below) {
    state_ = state_ * 1664525u + 1013904223u;
    return below == 0 ? 0 : (state_ >> 8) % below;
  }

 private:
  std::uint32_t state_;
};

constexpr const char* kFirstNames[] = {
    "Adrel",  "Boskin", "Carro", "Dovan", "Elmer",  "Fenwick", "Garrow", "Hollis", "Ivo",
    "Jessam", "Kester", "Lurin", "Marek", "Nollie", "Ossian",  "Perrin", "Quill",  "Rudd",
    "Sandor", "Tamsin", "Ulrik", "Vance", "Wendel", "Yorick",  "Zeb"};
constexpr const char* kLastNames[] = {
    "Ambrell",  "Brockway",  "Caddering", "Dunmore",   "Eskett",     "Farrowby", "Glenholt",
    "Harwick",  "Istley",    "Jorvane",   "Kettridge", "Lashmere",   "Morrow",   "Nethercott",
    "Oakhurst", "Pellinore", "Quenby",    "Rathmore",  "Stallworth", "Tennock",  "Upwood",
    "Varley",   "Whitcombe", "Yarrowby",  "Zellick"};

// One synthetic player record with names, opaque bytes that stand for the game's own data,
// and ratings as a fresh install has them. Statistics are filled separately.
PlayerRecord NewRecord(Dice& dice, std::int16_t local_id, std::uint16_t universal_id,
                       std::uint8_t stint_type, const std::string& first, const std::string& last) {
  PlayerRecord record;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) {
    bytes[i] = static_cast<std::uint8_t>(dice.Roll(256));
  }
  std::memset(&record.batting_line, 0, sizeof record.batting_line);
  std::memset(&record.pitching_line, 0, sizeof record.pitching_line);
  record.local_id.set(local_id);
  record.universal_id.set(universal_id);
  record.stint_type = stint_type;
  SetFirstName(record, first.c_str());
  const std::string shown = first.substr(0, 1) + ". " + last;
  CopyFieldText(record.display_name, shown.c_str(), kDisplayNameWidth);
  record.injury_rating_a = static_cast<std::uint8_t>(dice.Roll(2));  // 0 or 1: never a rule's
  record.injury_rating_b = static_cast<std::uint8_t>(2 + dice.Roll(2));
  record.injury_rating_c = static_cast<std::uint8_t>(2 + dice.Roll(2));
  return record;
}

// Batting counts of a season with `pa` plate appearances (AB + HBP + BB + SH + SF + CI).
void FillBatting(PlayerRecord& record, Dice& dice, unsigned pa) {
  BattingLine& bat = record.batting_line;
  const unsigned bb = pa * (6 + dice.Roll(5)) / 100;
  const unsigned hbp = pa / 90;
  const unsigned sf = pa / 120;
  const unsigned sh = pa / 160;
  const unsigned ci = pa >= 400 ? 1 : 0;
  const unsigned ab = pa - bb - hbp - sf - sh - ci;
  const unsigned h = ab * (22 + dice.Roll(9)) / 100;
  set_batting_stat(bat, kBatAtBats, ab);
  set_batting_stat(bat, kBatWalks, bb);
  set_batting_stat(bat, kBatHitByPitch, hbp);
  set_batting_stat(bat, kBatSacrificeFlies, sf);
  set_batting_stat(bat, kBatSacrificeBunts, sh);
  set_batting_stat(bat, kBatCatcherInterference, ci);
  set_batting_stat(bat, kBatHits, h);
  set_batting_stat(bat, kBatDoubles, h / 5);
  set_batting_stat(bat, kBatTriples, h / 40);
  set_batting_stat(bat, kBatHomeRuns, h / (6 + dice.Roll(6)));
  set_batting_stat(bat, kBatRuns, h / 2 + bb / 3);
  set_batting_stat(bat, kBatRunsBattedIn, h / 2);
  set_batting_stat(bat, kBatStrikeouts, ab / (4 + dice.Roll(3)));
  set_batting_stat(bat, kBatIntentionalWalks, bb / 10);
  set_batting_stat(bat, kBatStolenBases, dice.Roll(pa / 40 + 1));
  set_batting_stat(bat, kBatCaughtStealing, batting_stat(bat, kBatStolenBases) / 3);
  set_batting_stat(bat, kBatGameWinningRbi, h / 30);
  set_batting_stat(bat, kBatGroundIntoDoublePlay, ab / 60);
  set_batting_stat(bat, kBatGames, pa == 0 ? 0 : 1 + pa / 4);
  set_batting_stat(bat, kBatStarts, pa / 5);
}

// Pitching counts of a season with `bf` batters faced.
void FillPitching(PlayerRecord& record, Dice& dice, unsigned bf) {
  PitchingLine& pit = record.pitching_line;
  if (bf == 0) return;
  const unsigned bb = bf * (6 + dice.Roll(6)) / 100;
  const unsigned hbp = bf / 110;
  const unsigned sh = bf / 150;
  const unsigned sf = bf / 130;
  const unsigned ab = bf - bb - hbp - sh - sf;
  const unsigned h = ab * (21 + dice.Roll(8)) / 100;
  const unsigned r = h * (40 + dice.Roll(15)) / 100;
  const unsigned games = 1 + bf / (bf > 300 ? 24 : 5);
  const unsigned starts = bf > 300 ? games : 0;
  set_pitching_stat(pit, kPitchBattersFaced, bf);
  set_pitching_stat(pit, kPitchUnnamed, bf / 4);
  set_pitching_stat(pit, kPitchAtBats, ab);
  set_pitching_stat(pit, kPitchHits, h);
  set_pitching_stat(pit, kPitchStrikeouts, ab / (4 + dice.Roll(3)));
  set_pitching_stat(pit, kPitchWalks, bb);
  set_pitching_stat(pit, kPitchIntentionalWalks, bb / 12);
  set_pitching_stat(pit, kPitchHitByPitch, hbp);
  set_pitching_stat(pit, kPitchRuns, r);
  set_pitching_stat(pit, kPitchEarnedRuns, r * 9 / 10);
  set_pitching_stat(pit, kPitchDoubles, h / 5);
  set_pitching_stat(pit, kPitchTriples, h / 45);
  set_pitching_stat(pit, kPitchHomeRuns, h / 9);
  set_pitching_stat(pit, kPitchWildPitches, bf / 150);
  set_pitching_stat(pit, kPitchSacrificeHits, sh);
  set_pitching_stat(pit, kPitchSacrificeFlies, sf);
  set_pitching_stat(pit, kPitchGroundIntoDoublePlay, ab / 50);
  set_pitching_stat(pit, kPitchWins, starts / 3 + dice.Roll(3));
  set_pitching_stat(pit, kPitchLosses, starts / 3 + dice.Roll(3));
  set_pitching_stat(pit, kPitchSaves, starts == 0 ? dice.Roll(games / 4 + 1) : 0);
  set_pitching_stat(pit, kPitchRunSupport, starts * 4);
  set_pitching_stat(pit, kPitchCompleteGames, starts / 12);
  set_pitching_stat(pit, kPitchGames, games);
  set_pitching_stat(pit, kPitchGamesFinished, starts == 0 ? games / 3 : 0);
  set_pitching_stat(pit, kPitchStarts, starts);
}

// Each statistic item of `whole` split into `first` (about `percent` of it) and the rest.
template <typename Line>
void SplitLine(const Line& whole, Line& first, Line& rest, std::int16_t items,
               std::uint16_t (*get)(const Line&, std::int16_t),
               void (*set)(Line&, std::int16_t, std::uint16_t), unsigned percent) {
  for (std::int16_t id = 0; id < items; ++id) {
    const unsigned value = get(whole, id);
    const unsigned part = value * percent / 100;
    set(first, id, static_cast<std::uint16_t>(part));
    set(rest, id, static_cast<std::uint16_t>(value - part));
  }
}

// `sum` += `part`, item by item, each kept to its width.
template <typename Line>
void AddLine(Line& sum, const Line& part, std::int16_t items,
             std::uint16_t (*get)(const Line&, std::int16_t),
             void (*set)(Line&, std::int16_t, std::uint16_t)) {
  for (std::int16_t id = 0; id < items; ++id) {
    set(sum, id, static_cast<std::uint16_t>(get(sum, id) + get(part, id)));
  }
}

void SplitStatistics(const PlayerRecord& whole, PlayerRecord& first, PlayerRecord& rest,
                     unsigned percent) {
  SplitLine(whole.batting_line, first.batting_line, rest.batting_line, kBattingStatCount,
            batting_stat, set_batting_stat, percent);
  SplitLine(whole.pitching_line, first.pitching_line, rest.pitching_line, kPitchingStatCount,
            pitching_stat, set_pitching_stat, percent);
}

void AddStatistics(PlayerRecord& sum, const PlayerRecord& part) {
  AddLine(sum.batting_line, part.batting_line, kBattingStatCount, batting_stat, set_batting_stat);
  AddLine(sum.pitching_line, part.pitching_line, kPitchingStatCount, pitching_stat,
          set_pitching_stat);
}

// One player of a season: all his records, the team shares first and the combined record last.
struct Player {
  std::vector<PlayerRecord> records;
};

std::string FirstNameFor(Dice& dice, const CorrectionRule* named_rule) {
  if (named_rule == nullptr) return kFirstNames[dice.Roll(std::size(kFirstNames))];
  // The download spelled these first names out with a second name; the rules cut them to the
  // name and an initial.
  return std::string(named_rule->new_first_name) + "ellan";
}

// The players of the season download whose records the rules describe, one per key, with
// local_ids counted up from *next_id.
std::vector<Player> TablePlayers(Dice& dice, std::int16_t* next_id) {
  std::vector<Player> players;
  const auto rules = CorrectionTable();
  for (std::size_t i = 0; i < rules.size();) {
    std::size_t end = i;
    while (end < rules.size() && rules[end].universal_id == rules[i].universal_id) ++end;
    const CorrectionRule* combined = nullptr;
    const CorrectionRule* named = nullptr;
    const CorrectionRule* single = nullptr;
    std::vector<const CorrectionRule*> shares;
    for (std::size_t r = i; r < end; ++r) {
      if (rules[r].stint_type == kStintCombined) combined = &rules[r];
      if (rules[r].stint_type == kStintTeamShare) shares.push_back(&rules[r]);
      if (rules[r].stint_type == kStintOnlyTeam) single = &rules[r];
      if (rules[r].new_first_name[0] != '\0') named = &rules[r];
    }
    const std::uint16_t key = rules[i].universal_id;
    const std::string first = FirstNameFor(dice, named);
    const std::string last = kLastNames[dice.Roll(std::size(kLastNames))];
    auto record = [&](std::uint8_t stint) {
      return NewRecord(dice, (*next_id)++, key, stint, first, last);
    };
    Player player;
    if (single != nullptr) {
      PlayerRecord only = record(kStintOnlyTeam);
      FillBatting(only, dice, single->plate_appearances);
      FillPitching(only, dice, single->batters_faced);
      player.records.push_back(only);
    } else if (!shares.empty()) {
      // The rules give the shares; the combined record is their sum, whether or not a rule
      // describes it too (where one does, its totals are the shares' sums).
      std::vector<PlayerRecord> share_records;
      for (const CorrectionRule* share_rule : shares) {
        PlayerRecord share = record(kStintTeamShare);
        FillBatting(share, dice, share_rule->plate_appearances);
        FillPitching(share, dice, share_rule->batters_faced);
        share_records.push_back(share);
      }
      PlayerRecord sum = record(kStintCombined);
      for (const PlayerRecord& share : share_records) AddStatistics(sum, share);
      player.records = share_records;
      player.records.push_back(sum);
    } else {
      // Only the combined record has a rule: the season is split between two teams.
      PlayerRecord first_team = record(kStintTeamShare);
      PlayerRecord second_team = record(kStintTeamShare);
      PlayerRecord sum = record(kStintCombined);
      FillBatting(sum, dice, combined->plate_appearances);
      FillPitching(sum, dice, combined->batters_faced);
      SplitStatistics(sum, first_team, second_team, 30 + dice.Roll(40));
      player.records = {first_team, second_team, sum};
    }
    players.push_back(player);
    i = end;
  }
  return players;
}

bool InTable(std::uint16_t key) {
  for (const CorrectionRule& rule : CorrectionTable()) {
    if (rule.universal_id == key) return true;
  }
  return false;
}

// Players that no rule describes: single-team seasons and a few split ones, universal_ids
// counted up from `first_key` past the table's keys, local_ids from *next_id.
std::vector<Player> OtherPlayers(Dice& dice, std::size_t count, std::uint16_t first_key,
                                 std::int16_t* next_id) {
  std::vector<Player> players;
  std::uint16_t key = first_key;
  for (std::size_t n = 0; n < count; ++n) {
    while (InTable(key)) ++key;
    const std::string first = kFirstNames[dice.Roll(std::size(kFirstNames))];
    const std::string last = kLastNames[dice.Roll(std::size(kLastNames))];
    const bool pitcher = n % 3 == 0;
    const unsigned pa = pitcher ? dice.Roll(12) : 40 + dice.Roll(600);
    const unsigned bf = pitcher ? 30 + dice.Roll(800) : 0;
    Player player;
    if (n % 7 == 3) {
      PlayerRecord a = NewRecord(dice, (*next_id)++, key, kStintTeamShare, first, last);
      PlayerRecord b = NewRecord(dice, (*next_id)++, key, kStintTeamShare, first, last);
      PlayerRecord sum = NewRecord(dice, (*next_id)++, key, kStintCombined, first, last);
      FillBatting(sum, dice, pa);
      FillPitching(sum, dice, bf);
      SplitStatistics(sum, a, b, 50);
      player.records = {a, b, sum};
    } else {
      PlayerRecord only = NewRecord(dice, (*next_id)++, key, kStintOnlyTeam, first, last);
      FillBatting(only, dice, pa);
      FillPitching(only, dice, bf);
      player.records = {only};
    }
    players.push_back(player);
    key = static_cast<std::uint16_t>(key + 1 + dice.Roll(5));
  }
  return players;
}

std::vector<PlayerRecord> Flatten(const std::vector<Player>& players) {
  std::vector<PlayerRecord> records;
  for (const Player& player : players) {
    records.insert(records.end(), player.records.begin(), player.records.end());
  }
  return records;
}

int CountMatches(std::vector<PlayerRecord> records) {
  int matched = 0;
  for (PlayerRecord& record : records) matched += FindCorrection(record) ? 1 : 0;
  return matched;
}

struct Database {
  std::string folder;  // relative to the game folder, Windows-style
  std::uint8_t version;
  std::vector<PlayerRecord> records;
};

// Every database of the demo folder, in memory.
std::vector<Database> DemoDatabases() {
  Dice dice(2019);
  std::vector<Database> databases;

  // The season download as installed: its own players, local_ids 1 and up.
  std::int16_t next_id = 1;
  const std::vector<Player> season = TablePlayers(dice, &next_id);
  std::vector<Player> all = season;
  const std::vector<Player> others = OtherPlayers(dice, 90, 26000, &next_id);
  all.insert(all.end(), others.begin(), others.end());
  databases.push_back({"Databases\\zt2019", kVersionCurrent, Flatten(all)});

  // A league of its own into which every third player of the download was imported after
  // trades: new local_ids and new teams (opaque bytes), the season's statistics unchanged.
  std::int16_t league_id = 1;
  std::vector<Player> league = OtherPlayers(dice, 70, 40000, &league_id);
  std::int16_t import_id = 2001;
  for (std::size_t i = 0; i < season.size(); i += 3) {
    Player imported = season[i];
    const auto team = static_cast<std::uint8_t>(dice.Roll(30));
    for (PlayerRecord& record : imported.records) {
      record.local_id.set(import_id++);
      record.opaque_10[0] = team;
    }
    league.push_back(imported);
  }
  databases.push_back({"Databases\\League2020", kVersionCurrent, Flatten(league)});

  std::int16_t fantasy_id = 1;
  databases.push_back(
      {"Databases\\Fantasy", kVersionCurrent, Flatten(OtherPlayers(dice, 40, 50000, &fantasy_id))});

  // An older database with the download's players: not version 11, so never listed.
  std::int16_t classic_id = 1;
  databases.push_back(
      {"Databases\\Classic10", kVersionClassic, Flatten(TablePlayers(dice, &classic_id))});
  return databases;
}

constexpr const char kLegacyFolder[] = "Databases\\Legacy";

// The settings file as the game writes it, with a section of its own before the locations.
constexpr const char kSettings[] =
    "[Options]\r\n"
    "Sound=1\r\n"
    "LastLeague=League2020\r\n"
    "\r\n"
    "[Locations]\r\n"
    "PlayerPath1=.\\Databases\\zt2019\\\r\n"
    "PlayerPath2=.\\Databases\\League2020\r\n"
    "PlayerPath3=.\\Databases\\Fantasy\\\\\r\n"
    "PlayerPath4=.\\Databases\\Classic10\r\n"
    "PlayerPath5=.\\Databases\\Legacy\\\r\n";

std::string LegacyPlayerFile() {
  std::string bytes(kLegacyFileLength, '\0');
  constexpr char kHead[] = "Quorvath player file";
  std::memcpy(bytes.data(), kHead, sizeof kHead - 1);
  std::memcpy(bytes.data() + kLegacyBannerOffset, kLegacyBanner, sizeof kLegacyBanner - 1);
  return bytes;
}

// Writes the demo's files and folders through `files`, keeping what it made, so that a demo that
// fails part way removes it all again.
class DemoWriter {
 public:
  explicit DemoWriter(FileLayer& files) : files_(files) {}
  ~DemoWriter() {
    if (!kept_) RemoveMade();
  }
  DemoWriter(const DemoWriter&) = delete;
  DemoWriter& operator=(const DemoWriter&) = delete;

  // Makes the folder `path` and the folders above it that are missing; an existing folder is
  // taken as it is. False when `path` is not there afterwards.
  bool MakeFolders(const std::string& path) {
    for (std::size_t at = path.find_first_of("/\\", 1); at != std::string::npos;
         at = path.find_first_of("/\\", at + 1)) {
      if (path[at - 1] != ':' && path[at - 1] != '/' && path[at - 1] != '\\') {
        MakeFolder(path.substr(0, at));
      }
    }
    return MakeFolder(WithoutTrailingSeparators(path));
  }

  bool WriteFile(const std::string& path, const std::string& bytes) {
    if (WriteNewFileDurably(files_, path, bytes) != FileResult::kOk) return false;
    made_files_.push_back(path);
    return true;
  }

  IsamError WritePlayerFile(const std::string& base, const std::vector<PlayerRecord>& records) {
    const IsamError code = CreatePlayerFile(files_, base, records);
    // A create or load that fails may leave the new file behind, and the load's new pair
    // (BASE-new.dat, BASE-new.idx) too: they go with the rest. (An existing file, kIsamExists,
    // was left alone and is not the demo's.)
    if (code != kIsamExists) {
      for (const std::string& extension :
           {std::string(kDataFileExtension), std::string(kIndexFileExtension),
            isam_format::JournalPath("")}) {
        made_files_.push_back(base + extension);
      }
      made_files_.push_back(isam_format::LoadDataPath(base));
      made_files_.push_back(isam_format::LoadIndexPath(base));
    }
    return code;
  }

  // The demo is whole: what was made stays.
  void Keep() { kept_ = true; }

 private:
  bool MakeFolder(const std::string& path) {
    const FileResult made = files_.MakeFolder(path.c_str());
    if (made == FileResult::kOk) made_folders_.push_back(path);
    std::string full;
    return made == FileResult::kOk ||
           (made == FileResult::kExists && files_.FullPath(path.c_str(), &full) == FileResult::kOk);
  }

  // Files first, then the folders, the innermost first; a file the engine never made is not
  // there to remove.
  void RemoveMade() {
    for (const std::string& file : made_files_) BestEffort(files_.Remove(file.c_str()));
    for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) {
      BestEffort(files_.RemoveFolder(folder->c_str()));
    }
  }

  FileLayer& files_;
  std::vector<std::string> made_files_;
  std::vector<std::string> made_folders_;
  bool kept_ = false;
};

// Every file the demo writes in `root`, for the check that none exists yet.
std::vector<std::string> DemoTargets(const std::string& root,
                                     const std::vector<Database>& databases) {
  std::vector<std::string> targets = {
      JoinPath(root, kSettingsFileName),
      JoinPath(JoinPath(root, kLegacyFolder), kLegacyPlayerFileName)};
  for (const Database& database : databases) {
    const std::string folder = JoinPath(root, database.folder);
    targets.push_back(JoinPath(folder, kVersionFileName));
    for (const std::string& extension :
         {std::string(kDataFileExtension), std::string(kIndexFileExtension),
          isam_format::JournalPath("")}) {
      targets.push_back(JoinPath(folder, std::string(kPlayerFileBase) + extension));
    }
  }
  return targets;
}

// Writes every database of the demo and the legacy folder into `root`: kExitOk, or the failure
// reported.
int WriteDatabases(DemoWriter& writer, const std::string& root,
                   const std::vector<Database>& databases) {
  for (const Database& database : databases) {
    const std::string folder = JoinPath(root, database.folder);
    if (!writer.MakeFolders(folder)) return Fail("demo", folder, "cannot create the folder");
    const std::string version_file = JoinPath(folder, kVersionFileName);
    if (!writer.WriteFile(version_file, std::string(1, static_cast<char>(database.version)))) {
      return Fail("demo", version_file, "cannot write");
    }
    const std::string base = JoinPath(folder, kPlayerFileBase);
    const IsamError code = writer.WritePlayerFile(base, database.records);
    if (code != kIsamOk) return Fail("demo", base, IsamErrorText(code));
    PrintF(stdout, "wrote %s: VER %d, %s with %lu records, %d of them matched by the corrections\n",
           Shown(folder).c_str(), database.version, kPlayerFileBase,
           static_cast<unsigned long>(database.records.size()), CountMatches(database.records));
  }

  const std::string legacy = JoinPath(root, kLegacyFolder);
  const std::string legacy_file = JoinPath(legacy, kLegacyPlayerFileName);
  if (!writer.MakeFolders(legacy) || !writer.WriteFile(legacy_file, LegacyPlayerFile())) {
    return Fail("demo", legacy_file, "cannot write");
  }
  PrintF(stdout, "wrote %s: PLYR200 only, banner \"%s\" (version 4)\n", Shown(legacy).c_str(),
         kLegacyBanner);
  return kExitOk;
}

}  // namespace

int RunDemo(int argc, char** argv) {
  if (argc != 2) {
    Print(stderr, "usage: qrvdb demo DIR\n");
    return kExitUsage;
  }
  // The folder with one separator throughout, as the demo joins its own names to it, so that
  // every path it prints is written one way.
  std::string root = WithoutTrailingSeparators(argv[1]);
  for (char& c : root) c = c == '/' ? kWindowsPathSeparator : c;
  const std::vector<Database> databases = DemoDatabases();
  FileLayer& files = Installed<FileLayer>::Current();

  // Any file this command writes that exists already stops it before it writes.
  for (const std::string& target : DemoTargets(root, databases)) {
    std::uint64_t size = 0;
    if (files.Probe(target.c_str(), &size) != FileResult::kNotFound) {
      return Fail("demo", target, "exists already; nothing was written");
    }
  }

  DemoWriter writer(files);
  if (!writer.MakeFolders(root)) return Fail("demo", root, "cannot create the folder");
  const int written = WriteDatabases(writer, root, databases);
  if (written != kExitOk) return written;

  // Written last, so that a folder whose settings file is there is complete.
  const std::string settings = JoinPath(root, kSettingsFileName);
  if (!writer.WriteFile(settings, kSettings)) return Fail("demo", settings, "cannot write");
  writer.Keep();
  PrintF(stdout,
         "wrote %s: PlayerPath1 to PlayerPath5; the utility lists zt2019, League2020 and Fantasy\n",
         Shown(settings).c_str());
  return kExitOk;
}

}  // namespace qrv
