// Helper of backup_ratio.sh: makes a database folder whose player file holds synthetic
// players, 72 of them matched by the correction table, and takes the correction command's
// backup of it.
//
//   backup_bench make FOLDER RECORDS   a new player file of RECORDS players (72 to 65,536)
//   backup_bench backup FOLDER         backs FOLDER's player files up as the command does and
//                                      prints the backup folder's path
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "corrections/correction_backup.h"
#include "corrections/correction_table.h"
#include "isam/isam_build.h"
#include "isam/isam_file.h"
#include "platform/platform_path.h"
#include "playerdb/player_file.h"
#include "tools/qrvdb/player_layout.h"

namespace qrv {
namespace {

constexpr long kMostRecords = 65536;

// Player `i` of `count`: noise that no rule matches, except at 72 places spread through the
// file, where rule k's player stands.
PlayerRecord Player(long i, long count) {
  PlayerRecord record;
  std::memset(&record, static_cast<int>(i & 0x7F), sizeof record);
  record.local_id.set(static_cast<std::int16_t>(i - count / 2));
  record.universal_id.set(static_cast<std::uint16_t>(1000 + i % 5000));  // in no rule
  record.stint_type = kStintOnlyTeam;
  const auto rules = CorrectionTable();
  for (std::size_t k = 0; k < rules.size(); ++k) {
    if (static_cast<long>(k * count / rules.size()) != i) continue;
    record.universal_id.set(rules[k].universal_id);
    record.stint_type = rules[k].stint_type;
    std::memset(record.batting_line.bytes, 0, sizeof record.batting_line.bytes);
    EncodeU16(record.batting_line.bytes, rules[k].plate_appearances);
    EncodeU16(record.pitching_line.bytes, rules[k].batters_faced);
  }
  return record;
}

std::string CountFile(const std::string& folder) {
  return folder + "/records";
}

int Make(const std::string& folder, long count) {
  if (count < static_cast<long>(kCorrectionRuleCount) || count > kMostRecords) {
    std::fprintf(stderr, "backup_bench: RECORDS must be 72 to 65536\n");
    return 2;
  }
  std::vector<PlayerRecord> records;
  for (long i = 0; i < count; ++i) records.push_back(Player(i, count));
  const std::string base = folder + "/" + kPlayerFileName;
  FileLayer& files = PlatformFileLayer();
  if (CreateIsamFile(files, base, PlayerFileLayout()) != kIsamOk ||
      LoadIsamRecords(files, base, PlayerFileLayout(),
                      reinterpret_cast<const std::uint8_t*>(records.data()),
                      records.size() * sizeof(PlayerRecord)) != kIsamOk) {
    std::fprintf(stderr, "backup_bench: cannot write %s\n", base.c_str());
    return 1;
  }
  std::ofstream(CountFile(folder)) << count << '\n';
  return 0;
}

// What the counting pass notes for the backup comes from the matched records themselves: the
// file is not walked here, so that only the backup is timed.
int Backup(const std::string& folder) {
  long count = 0;
  std::ifstream(CountFile(folder)) >> count;
  if (count <= 0) {
    std::fprintf(stderr, "backup_bench: %s was not made by backup_bench make\n", folder.c_str());
    return 1;
  }
  PendingChanges changes;
  changes.Start(folder);
  const std::size_t rules = CorrectionTable().size();
  for (std::size_t k = 0; k < rules; ++k)
    changes.Note(Player(static_cast<long>(k * count / rules), count));
  std::string made;
  if (!changes.any_change() || !BackUpPlayerFiles(changes, &made)) {
    std::fprintf(stderr, "backup_bench: the backup of %s failed\n", folder.c_str());
    return 1;
  }
  std::printf("%s\n", PlatformPath(made).c_str());
  return 0;
}

}  // namespace
}  // namespace qrv

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    return qrv::Make(argv[2], std::atol(argv[3]));
  }
  if (argc == 3 && std::strcmp(argv[1], "backup") == 0) return qrv::Backup(argv[2]);
  std::fprintf(stderr, "usage: backup_bench make FOLDER RECORDS | backup FOLDER\n");
  return 2;
}
