// Helper of backup_ratio.sh and restore_ratio.sh: makes a database folder whose player file
// holds synthetic players, 72 of them matched by the correction table, takes the correction
// command's backup of it, corrects it, and restores a backup as qrvdb restore does.
//
//   backup_bench make FOLDER RECORDS   a new player file of RECORDS players (72 to 65,536)
//   backup_bench backup FOLDER [peak|calls]
//                                      backs FOLDER's player files up as the command does and
//                                      prints the backup folder's path; after "PEAK_KB " (the
//                                      process's peak resident memory) with peak, or after
//                                      "READS WRITES SYNCS ALL " (milliseconds spent in the
//                                      file layer's reads, writes and syncs, and in the whole
//                                      backup) with calls
//   backup_bench correct FOLDER        writes FOLDER's player file anew with its players as the
//                                      correction leaves them
//   backup_bench restore FOLDER NAME [calls]
//                                      restores FOLDER's backup NAME as qrvdb restore does
//                                      (without the game's mutex); fails, saying why, unless
//                                      the backup was put back; with calls it prints
//                                      "READS WRITES SYNCS ALL" as above
#include <sys/resource.h>

#include <chrono>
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
#include "platform/installed.h"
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

// The time a backup or a restore spends in the file layer's reads, writes and syncs, where
// the copies' bytes move; what is left of the whole is hashing and the other calls. The calls
// are made one after another, so the parts add up to the whole.
class TimingFileLayer final : public FileLayerWrapper {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TimingFileLayer(FileLayer& inner) : FileLayerWrapper(inner) {}

  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    return Timed(reads_, [&] { return inner().ReadAt(handle, offset, buffer, size); });
  }
  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    return Timed(writes_, [&] { return inner().WriteAt(handle, offset, buffer, size); });
  }
  FileResult Sync(FileHandle handle) override {
    return Timed(syncs_, [&] { return inner().Sync(handle); });
  }
  FileResult SyncFolderOf(const char* path) override {
    return Timed(syncs_, [&] { return inner().SyncFolderOf(path); });
  }

  // "READS WRITES SYNCS ALL ", in milliseconds, `all` since `start`.
  void Print(Clock::time_point start) const {
    std::printf("%.2f %.2f %.2f %.2f ", Ms(reads_), Ms(writes_), Ms(syncs_),
                Ms(Clock::now() - start));
  }

 private:
  template <typename Call>
  FileResult Timed(Clock::duration& total, Call call) {
    const Clock::time_point start = Clock::now();
    const FileResult result = call();
    total += Clock::now() - start;
    return result;
  }
  static double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }

  Clock::duration reads_{}, writes_{}, syncs_{};
};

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

// What a backup or a restore prints besides its outcome.
enum class Report {
  kNone,
  kPeak,   // the process's peak resident memory
  kCalls,  // the time spent in the file layer's reads, writes and syncs
};

// What the counting pass notes for the backup comes from the matched records themselves: the
// file is not walked here, so that only the backup is timed.
int Backup(const std::string& folder, Report report) {
  const long count = CountOf(folder);
  if (count == 0) return 1;
  // Only a report of the calls puts the timing layer in; the timed runs go without it.
  TimingFileLayer timing(Installed<FileLayer>::Current());
  FileLayer& files = report == Report::kCalls ? timing : Installed<FileLayer>::Current();
  const TimingFileLayer::Clock::time_point start = TimingFileLayer::Clock::now();
  PendingChanges changes;
  changes.Start(folder);
  for (std::size_t k = 0; k < kCorrectionRuleCount; ++k) {
    changes.Note(bench::Player(bench::RulePosition(k, count), count));
  }
  const BackupOutcome made =
      changes.any_change() ? BackUpPlayerFiles(files, Installed<Process>::Current(), changes, 11)
                           : BackupOutcome{};
  if (made.result != BackupResult::kTaken) {
    std::fprintf(stderr, "backup_bench: the backup of %s failed\n", folder.c_str());
    return 1;
  }
  if (report == Report::kCalls) timing.Print(start);
  if (report == Report::kPeak) {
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
int Restore(const std::string& folder, const std::string& name, Report report) {
  RestoreRequest request;
  request.database = folder;
  request.identity = {"", -1, ""};
  request.named = name;
  TimingFileLayer timing(Installed<FileLayer>::Current());
  FileLayer& files = report == Report::kCalls ? timing : Installed<FileLayer>::Current();
  const TimingFileLayer::Clock::time_point start = TimingFileLayer::Clock::now();
  const RestoreOutcome outcome = RestoreBackup(files, Installed<Process>::Current(), request);
  if (outcome.result == RestoreResult::kRestored) {
    if (report == Report::kCalls) {
      timing.Print(start);
      std::printf("\n");
    }
    return 0;
  }
  if (outcome.result == RestoreResult::kAlreadyHolds) {
    std::fprintf(stderr, "backup_bench: %s holds the files of %s already: nothing restored\n",
                 folder.c_str(), name.c_str());
    return 1;
  }
  std::fprintf(stderr, "backup_bench: the restore of %s into %s failed: RestoreResult %d (%s)\n",
               name.c_str(), folder.c_str(), static_cast<int>(outcome.result),
               outcome.path.c_str());
  return 1;
}

}  // namespace
}  // namespace qrv

namespace {

// The report that argv[at], an optional last argument, names; false when it names none.
bool ReportOf(int argc, int at, char** argv, qrv::Report* report) {
  *report = qrv::Report::kNone;
  if (argc == at) return true;
  if (argc != at + 1) return false;
  if (std::strcmp(argv[at], "peak") == 0) *report = qrv::Report::kPeak;
  if (std::strcmp(argv[at], "calls") == 0) *report = qrv::Report::kCalls;
  return *report != qrv::Report::kNone;
}

}  // namespace

int main(int argc, char** argv) {
  qrv::Report report;
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    return qrv::Make(argv[2], std::atol(argv[3]));
  }
  if (argc >= 3 && std::strcmp(argv[1], "backup") == 0 && ReportOf(argc, 3, argv, &report)) {
    return qrv::Backup(argv[2], report);
  }
  if (argc == 3 && std::strcmp(argv[1], "correct") == 0) return qrv::Correct(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "restore") == 0 && ReportOf(argc, 4, argv, &report) &&
      report != qrv::Report::kPeak) {
    return qrv::Restore(argv[2], argv[3], report);
  }
  std::fprintf(stderr,
               "usage: backup_bench make FOLDER RECORDS | backup FOLDER [peak|calls] | correct "
               "FOLDER | restore FOLDER NAME [calls]\n");
  return 2;
}
