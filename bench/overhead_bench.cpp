// Helper of overhead_ratio.sh: what the utility adds to a database library. Times both
// correction passes (counting, then applying; 72 matches spread through the file, each
// rewritten) over RECORDS players served from memory, against two plain first/next walks
// through the same library that look at no record.
//
//   overhead_bench RECORDS RUNS   prints "PASSES_MS WALKS_MS", the medians of RUNS interleaved
//                                 runs of each
//
// The program's database library is the in-memory one (it is this program's binding), and the
// database folder's VER file is in memory too, so that nothing but the utility's own work and
// the copies a library must make is timed. Before each run of the passes the rewritten
// records get their uncorrected bytes back, so that every run rewrites 72 records that really
// change.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_players.h"
#include "bench/memory_database_library.h"
#include "corrections/correction_passes.h"
#include "corrections/correction_table.h"
#include "locations/database_version.h"
#include "platform/database_library.h"
#include "platform/installed.h"
#include "platform/testing/memory_file_layer.h"
#include "platform/testing/recording_messages.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

// The program's one database library.
bench::MemoryDatabaseLibrary memory_library;

}  // namespace

// This program's binding: the in-memory library.
template <>
DatabaseLibrary& Installed<DatabaseLibrary>::Default() {
  return memory_library;
}

namespace {

using bench::BenchDialog;
using bench::Median;
using bench::Seconds;

constexpr char kFolder[] = "C:\\bench\\database";

// Both passes, as the command runs them when the counting pass found matches. False unless
// each read the whole file and matched the 72 records, and the second rewrote them.
bool RunPasses(BenchDialog& dialog, const testing::RecordingMessages& messages) {
  constexpr auto kMatches = static_cast<std::int32_t>(kCorrectionRuleCount);
  memory_library.rewritten.clear();
  const bool counted = dialog.RunCorrectionPass(CorrectionPasses::Pass::kCounting) &&
                       dialog.matched_count == kMatches;
  const bool applied = dialog.RunCorrectionPass(CorrectionPasses::Pass::kApplying) &&
                       dialog.matched_count == kMatches;
  return counted && applied && memory_library.rewritten.size() == kCorrectionRuleCount &&
         messages.shown.empty();
}

// Two walks through the installed library, first to no more records, as a pass makes them
// but without the player-file layer or FindCorrection. False unless each read
// `expected_count` records.
bool WalkTwice(long expected_count) {
  DatabaseLibrary& library = Installed<DatabaseLibrary>::Current();
  PlayerFile file;
  file.Define();
  PlayerRecord record;
  for (int pass = 0; pass < 2; ++pass) {
    if (library.OpenFile(file.file_definition) != kLibrarySuccess) return false;
    const auto index =
        static_cast<std::int16_t>(file.file_definition.open_file_number + kPlayerIndexKey);
    long count = 0;
    std::int16_t code = library.FirstRecord(index, &record);
    for (; code == kLibrarySuccess; code = library.NextRecord(index, &record)) {
      ++count;
    }
    if (code != kLibraryNoMoreRecords || count != expected_count ||
        library.CloseFile(file.file_definition) != kLibrarySuccess) {
      return false;
    }
    file.file_definition.open_file_number = kNoFileNumber;
  }
  return true;
}

int Time(long count, int runs) {
  testing::RecordingMessages messages;
  ScopedUse<Messages> quiet(messages);
  testing::MemoryFileLayer folder;
  folder.Add(std::string(kFolder) + "\\VER", std::string(1, static_cast<char>(kWantedVersion)));

  const std::vector<PlayerRecord> uncorrected = bench::Players(count);
  memory_library.records = uncorrected;
  if (OpenDatabaseLibrary() != 1) return 1;
  BenchDialog dialog(kFolder, folder, Installed<Process>::Current());
  std::vector<double> passes, walks;
  for (int run = 0; run < runs; ++run) {
    for (const std::size_t position : memory_library.rewritten) {
      memory_library.records[position] = uncorrected[position];
    }
    // Each run times both, in alternating order, so that neither always finds the caches as
    // the other left them.
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = std::chrono::steady_clock::now();
      if ((turn + run) % 2 == 0) {
        if (!RunPasses(dialog, messages)) {
          std::fprintf(stderr, "overhead_bench: the passes did not correct the 72 records\n");
          return 1;
        }
        passes.push_back(Seconds(start));
      } else {
        if (!WalkTwice(count)) {
          std::fprintf(stderr, "overhead_bench: a walk did not read every record\n");
          return 1;
        }
        walks.push_back(Seconds(start));
      }
    }
  }
  CloseDatabaseLibrary();
  std::printf("%.3f %.3f\n", Median(passes) * 1e3, Median(walks) * 1e3);
  return 0;
}

}  // namespace
}  // namespace qrv

int main(int argc, char** argv) {
  const long records = argc == 3 ? std::atol(argv[1]) : 0;
  const int runs = argc == 3 ? std::atoi(argv[2]) : 0;
  if (records < qrv::bench::kFewestRecords || records > qrv::bench::kMostRecords || runs < 1) {
    std::fprintf(stderr, "usage: overhead_bench RECORDS RUNS (RECORDS 72 to 65536)\n");
    return 2;
  }
  return qrv::Time(records, runs);
}
