// Times the whole correction command (both passes, 72 matches spread through the file and
// rewritten, and the backup taken between them) against two sequential reads of the same data
// file. The backup alone is timed against cp by backup_ratio.sh.
//
//   command_bench make FOLDER RECORDS   writes a version-11 database of RECORDS players
//   command_bench time FOLDER RUNS      prints the median command time, the median time of two
//                                       reads of FOLDER/qrvplyr.dat, and their ratio
//
// Every timed run starts from the uncorrected file, kept as a copy beside it, so that each
// run rewrites 72 records that really change.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backups/backup_names.h"
#include "bench/bench_players.h"
#include "corrections/correction_backup.h"
#include "corrections/correction_passes.h"
#include "corrections/correction_table.h"
#include "platform/installed.h"
#include "platform/testing/recording_messages.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

using bench::BenchDialog;
using bench::Median;
using bench::Seconds;

// Copies the player file's data and index from folder `from` into folder `to`, and makes the
// copies durable, so that a timed run finds them as a game database is found: on disk, not
// waiting in the page cache to be written out by the command's first sync.
void CopyPlayerFile(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(to);
  for (const char* extension : {".dat", ".idx"}) {
    const std::string name = std::string("/") + kPlayerFileName + extension;
    std::filesystem::copy_file(from + name, to + name,
                               std::filesystem::copy_options::overwrite_existing);
    const int fd = open((to + name).c_str(), O_RDONLY);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
}

// Removes the backups that earlier runs of the command took, so that the runs' disk use stays
// flat; each run takes its own.
void RemoveBackups(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (IsBackupFolderName(entry.path().filename().string())) {
      std::filesystem::remove_all(entry.path());
    }
  }
}

int Make(const std::string& folder, long count) {
  if (count < bench::kFewestRecords || count > bench::kMostRecords) {
    std::fprintf(stderr, "command_bench: RECORDS must be 72 to 65536\n");
    return 2;
  }
  std::ofstream(folder + "/VER", std::ios::binary).put(static_cast<char>(kWantedVersion));
  const std::string base = folder + "/" + kPlayerFileName;
  if (!bench::WritePlayerFile(base, bench::Players(count))) {
    std::fprintf(stderr, "command_bench: cannot write %s\n", base.c_str());
    return 1;
  }
  CopyPlayerFile(folder, folder + "/uncorrected");
  return 0;
}

double ReadTwice(const std::string& path) {
  static std::vector<char> buffer(1 << 20);
  const auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < 2; ++pass) {
    const int fd = open(path.c_str(), O_RDONLY);
    while (fd >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0) close(fd);
  }
  return Seconds(start);
}

int Time(const std::string& folder, int runs) {
  testing::RecordingMessages messages;
  ScopedUse<Messages> quiet(messages);
  if (OpenDatabaseLibrary() != 1) return 1;
  BenchDialog dialog(folder, Installed<FileLayer>::Current(), Installed<Process>::Current());
  std::vector<double> command, counting, reads;
  for (int run = 0; run < runs; ++run) {
    CopyPlayerFile(folder + "/uncorrected", folder);
    RemoveBackups(folder);
    reads.push_back(ReadTwice(folder + "/" + kPlayerFileName + ".dat"));
    const auto count_start = std::chrono::steady_clock::now();
    dialog.RunCorrectionPass(CorrectionPasses::Pass::kCounting);
    counting.push_back(Seconds(count_start));
    messages.shown.clear();
    const auto start = std::chrono::steady_clock::now();
    dialog.OnMakeCorrections();
    command.push_back(Seconds(start));
    if (messages.shown.size() != 1 || messages.shown[0] != kSuccessMessage ||
        dialog.matched_count != static_cast<int>(kCorrectionRuleCount)) {
      std::fprintf(stderr, "command_bench: the command did not correct the 72 records\n");
      return 1;
    }
  }
  CloseDatabaseLibrary();
  std::printf("command %.3f ms (counting pass alone %.3f ms)  two reads %.3f ms  ratio %.2f\n",
              Median(command) * 1e3, Median(counting) * 1e3, Median(reads) * 1e3,
              Median(command) / Median(reads));
  return 0;
}

}  // namespace
}  // namespace qrv

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    return qrv::Make(argv[2], std::atol(argv[3]));
  }
  if (argc == 4 && std::strcmp(argv[1], "time") == 0) return qrv::Time(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: command_bench make FOLDER RECORDS | time FOLDER RUNS\n");
  return 2;
}
