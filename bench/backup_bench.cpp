// Helper of backup_ratio.sh and restore_ratio.sh: makes a database folder whose player file
// holds synthetic players, 72 of them matched by the correction table, takes the correction
// command's backup of it, and restores a backup as qrvdb restore does.
//
//   backup_bench make FOLDER RECORDS   a new player file of RECORDS players (72 to 65,536)
//   backup_bench backup FOLDER         backs FOLDER's player files up as the command does and
//                                      prints the backup folder's path
//   backup_bench restore FOLDER NAME   restores FOLDER's backup NAME, as qrvdb restore does
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  for (std::size_t k = 0; k < kCorrectionRuleCount; ++k) {
    changes.Note(bench::Player(bench::RulePosition(k, count), count));
  }
  const BackupOutcome made =
      changes.any_change() ? BackUpPlayerFiles(changes, 11) : BackupOutcome{};
  if (made.result != BackupResult::kTaken) {
    std::fprintf(stderr, "backup_bench: the backup of %s failed\n", folder.c_str());
    return 1;
  }
  std::printf("%s\n", PlatformPath(made.folder).c_str());
  return 0;
}

}  // namespace
}  // namespace qrv

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    return qrv::Make(argv[2], std::atol(argv[3]));
  }
  if (argc == 3 && std::strcmp(argv[1], "backup") == 0) return qrv::Backup(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "restore") == 0) {
    qrv::RestoreRequest request;
    request.database = argv[2];
    request.identity = {"", -1, ""};
    request.named = argv[3];
    const qrv::RestoreOutcome outcome =
        qrv::RestoreBackup(qrv::Installed<qrv::FileLayer>::Current(),
                           qrv::Installed<qrv::Process>::Current(), request);
    return outcome.result == qrv::RestoreResult::kRestored ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: backup_bench make FOLDER RECORDS | backup FOLDER | restore FOLDER NAME\n");
  return 2;
}
