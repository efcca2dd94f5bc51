// Helper of backup_ratio.sh and restore_ratio.sh: makes a database folder whose player file
// holds synthetic players, 72 of them matched by the correction table, takes the correction
// command's backup of it, corrects it, and restores a backup as qrvdb restore does.
//
//   backup_bench make FOLDER RECORDS   a new player file of RECORDS players (72 to 65,536)
//   backup_bench backup FOLDER         backs FOLDER's player files up as the command does and
//                                      prints the backup folder's path
//   backup_bench peak FOLDER           the same, and prints "PEAK_KB PATH": the process's peak
//                                      resident memory with the backup's path
//   backup_bench correct FOLDER        writes FOLDER's player file anew with its players as the
//                                      correction leaves them
//   backup_bench restore FOLDER NAME   restores FOLDER's backup NAME as qrvdb restore does
//                                      (without the game's mutex); fails, saying why, unless
//                                      the backup was put back
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backups/backup_check.h"
#include "backups/backup_names.h"
#include "backups/restore_backup.h"
#include "backups/testing/test_backups.h"
#include "bench/bench_players.h"
#include "corrections/correction_backup.h"
#include "corrections/correction_table.h"
#include "platform/platform_path.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

std::string CountFile(const std::string& folder) {
  return folder + "/records";
}

// The count of players that `make` wrote into `folder`, or 0.
long CountOf(const std::string& folder) {
  long count = 0;
  std::ifstream(CountFile(folder)) >> count;
  if (count <= 0) {
    std::fprintf(stderr, "backup_bench: %s was not made by backup_bench make\n", folder.c_str());
  }
  return count > 0 ? count : 0;
}

int Make(const std::string& folder, long count) {
  if (count < bench::kFewestRecords || count > bench::kMostRecords) {
    std::fprintf(stderr, "backup_bench: RECORDS must be 72 to 65536\n");
    return 2;
  }
  const std::string base = folder + "/" + kPlayerFileName;
  if (!bench::WritePlayerFile(base, bench::Players(count))) {
    std::fprintf(stderr, "backup_bench: cannot write %s\n", base.c_str());
    return 1;
  }
  std::ofstream(CountFile(folder)) << count << '\n';
  return 0;
}

// The players of `folder` as the correction leaves them: its database then differs from a
// backup taken before, as a player's does.
int Correct(const std::string& folder) {
  const long count = CountOf(folder);
  if (count == 0) return 1;
  std::vector<PlayerRecord> players = bench::Players(count);
  for (PlayerRecord& player : players) FindCorrection(player);
  const std::string base = folder + "/" + kPlayerFileName;
  std::error_code ignored;
  std::filesystem::remove(base + ".dat", ignored);
  std::filesystem::remove(base + ".idx", ignored);
  if (!bench::WritePlayerFile(base, players)) {
    std::fprintf(stderr, "backup_bench: cannot write %s\n", base.c_str());
    return 1;
  }
  return 0;
}

// What the counting pass notes for the backup comes from the matched records themselves: the
// file is not walked here, so that only the backup is timed. With `peak`, the process's peak
// resident memory in KB comes before the path.
int Backup(const std::string& folder, bool peak) {
  const long count = CountOf(folder);
  if (count == 0) return 1;
  PendingChanges changes;
  changes.Start(folder);
  for (std::size_t k = 0; k < kCorrectionRuleCount; ++k) {
    changes.Note(bench::Player(bench::RulePosition(k, count), count));
  }
  const BackupOutcome made =
      changes.any_change() ? BackUpPlayerFiles(changes, 11) : BackupOutcome{};
  if (made.result != BackupResult::kTaken) {
    std::fprintf(stderr, "backup_bench: the backup of %s failed\n", folder.c_str());
    return 1;
  }
  if (peak) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld ", usage.ru_maxrss);
  }
  std::printf("%s\n", PlatformPath(made.folder).c_str());
  return 0;
}

// Restores as qrvdb restore does, without the game's mutex; anything but a restore that put
// the backup back fails with a line saying what happened, as a timing of it would mean
// nothing.
int Restore(const std::string& folder, const std::string& name) {
  RestoreRequest request;
  request.database = folder;
  request.identity = {"", -1};
  request.named = name;
  const RestoreOutcome outcome =
      RestoreBackup(Installed<FileLayer>::Current(), Installed<Process>::Current(), request);
  switch (outcome.result) {
    case RestoreResult::kRestored:
      return 0;
    case RestoreResult::kAlreadyHolds:
      std::fprintf(stderr, "backup_bench: %s holds the files of %s already: nothing restored\n",
                   folder.c_str(), name.c_str());
      return 1;
    default:
      std::fprintf(
          stderr, "backup_bench: the restore of %s into %s failed: RestoreResult %d (%s)\n",
          name.c_str(), folder.c_str(), static_cast<int>(outcome.result), outcome.path.c_str());
      return 1;
  }
}

}  // namespace
}  // namespace qrv

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    return qrv::Make(argv[2], std::atol(argv[3]));
  }
  if (argc == 3 && std::strcmp(argv[1], "backup") == 0) return qrv::Backup(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "peak") == 0) return qrv::Backup(argv[2], true);
  if (argc == 3 && std::strcmp(argv[1], "correct") == 0) return qrv::Correct(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "restore") == 0) return qrv::Restore(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: backup_bench make FOLDER RECORDS | backup FOLDER | peak FOLDER | correct "
               "FOLDER | restore FOLDER NAME\n");
  return 2;
}
