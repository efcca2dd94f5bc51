// qrvdb's player-file commands: create, load and verify with our engine; export and dump
// through the player-file layer and the database library the options choose.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "isam/isam_build.h"
#include "isam/isam_file.h"
#include "playerdb/player_file.h"
#include "playerdb/player_file_layout.h"
#include "playerdb/player_record.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/reading_library.h"
#include "tools/qrvdb/reading_options.h"

namespace qrv {
namespace {

constexpr char kStandardStream[] = "-";

// Writes a command's usage line.
int Usage(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  return kExitUsage;
}

std::string InputName(const char* file) {
  return std::strcmp(file, kStandardStream) == 0 ? "standard input" : file;
}

// Reads all of `file` ("-": standard input). False when it cannot be opened or read.
bool ReadAll(const char* file, std::vector<std::uint8_t>* bytes) {
  const bool standard = std::strcmp(file, kStandardStream) == 0;
  std::FILE* in = standard ? stdin : std::fopen(file, "rb");
  if (in == nullptr) return false;
  std::uint8_t chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
    bytes->insert(bytes->end(), chunk, chunk + n);
  const bool ok = !std::ferror(in);
  if (!standard) std::fclose(in);
  return ok;
}

// Walks BASE read-only as the utility's counting pass does, through the player-file layer and
// the chosen database library, handing each record to `visit` (which returns false to stop
// with a failure it has reported). Returns the exit status.
template <typename Visit>
int Walk(const std::string& base, LibraryChoice choice, Visit visit) {
  ReadingLibrary library(choice);
  if (!library.Start()) return kExitFailed;
  if (base.size() >= kPlayerPathSize) return Fail(base, "the base path is too long");
  PlayerFile file;
  file.Define();
  file.SetName(base.c_str());
  if (file.OpenDefined(/*exclusive=*/false) != kFileOk) return Fail(base, LibraryRefusal());
  PlayerRecord record;
  std::int16_t read = file.First(kPlayerIndexKey, record);
  for (; read == kFileOk; read = file.Next(kPlayerIndexKey, record)) {
    if (!visit(record)) {
      file.Close();
      return kExitFailed;
    }
  }
  if (read != kFileNoMoreRecords) {
    const std::string why = LibraryRefusal();
    file.Close();
    return Fail(base, why);
  }
  if (file.Close() != kFileOk) return Fail(base, LibraryRefusal());
  return kExitOk;
}

}  // namespace

int RunCreate(int argc, char** argv) {
  if (argc != 2) return Usage("usage: qrvdb create BASE");
  const IsamError error = CreateIsamFile(PlatformFileLayer(), argv[1], PlayerFileLayout());
  return error == kIsamOk ? kExitOk : Fail(argv[1], IsamErrorText(error));
}

int RunLoad(int argc, char** argv) {
  if (argc != 3) return Usage("usage: qrvdb load BASE FILE");
  std::vector<std::uint8_t> records;
  if (!ReadAll(argv[2], &records)) return Fail(InputName(argv[2]), "cannot be read");
  if (records.size() % kPlayerRecordLength != 0) {
    return Fail(InputName(argv[2]), "is not a whole number of 664-byte records; nothing was added");
  }
  const IsamError error = LoadIsamRecords(PlatformFileLayer(), argv[1], PlayerFileLayout(),
                                          records.data(), records.size());
  if (error == kIsamDuplicateKey) {
    return Fail(argv[1],
                "a local_id occurs twice in the input or in input and file; nothing was added");
  }
  return error == kIsamOk ? kExitOk : Fail(argv[1], IsamErrorText(error));
}

int RunExport(int argc, char** argv) {
  constexpr char kExportUsage[] = "usage: qrvdb export [--library=game|engine] BASE FILE";
  ReadingOptions options;
  if (!ParseReadingOptions(argc, argv, /*takes_tsv=*/false, kExportUsage, &options)) {
    return kExitUsage;
  }
  if (options.operands.size() != 2) return Usage(kExportUsage);
  const std::string& base = options.operands[0];
  if (options.operands[1] == kStandardStream) {
    const int status = Walk(base, options.library, [](const PlayerRecord& record) {
      if (std::fwrite(&record, sizeof record, 1, stdout) == 1) return true;
      Fail("standard output", "write failed");
      return false;
    });
    if (status == kExitOk && std::fflush(stdout) != 0)
      return Fail("standard output", "write failed");
    return status;
  }
  // A file gets the whole export or nothing: written beside it, then renamed over it.
  const std::string& target = options.operands[1];
  const std::string partial = target + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) return Fail(target, "cannot be created");
  bool write_failed = false;
  int status = Walk(base, options.library, [&](const PlayerRecord& record) {
    if (std::fwrite(&record, sizeof record, 1, out) == 1) return true;
    write_failed = true;
    return false;
  });
  if (std::fclose(out) != 0) write_failed = true;
  if (status == kExitOk && !write_failed) {
    // Replaces an existing target in one step on both platforms, so it is never lost.
    if (PlatformFileLayer().Rename(partial.c_str(), target.c_str()) == FileResult::kOk) {
      return kExitOk;
    }
  }
  std::remove(partial.c_str());
  if (status == kExitOk || write_failed) status = Fail(target, "write failed");
  return status;
}

int RunDump(int argc, char** argv) {
  constexpr char kDumpUsage[] = "usage: qrvdb dump [--library=game|engine] BASE";
  ReadingOptions options;
  if (!ParseReadingOptions(argc, argv, /*takes_tsv=*/false, kDumpUsage, &options)) {
    return kExitUsage;
  }
  if (options.operands.size() != 1) return Usage(kDumpUsage);
  return Walk(options.operands[0], options.library, [](const PlayerRecord& record) {
    std::printf(
        "local_id=%d universal_id=%u stint_type=%u first_name=%s display_name=%s "
        "injury_rating_a=%u injury_rating_b=%u injury_rating_c=%u plate_appearances=%u "
        "batters_faced=%u\n",
        record.local_id.get(), record.universal_id.get(), record.stint_type,
        QuotedText(first_name_text(record)).c_str(), QuotedText(display_name_text(record)).c_str(),
        record.injury_rating_a, record.injury_rating_b, record.injury_rating_c,
        plate_appearances(record.batting_line),
        pitching_stat(record.pitching_line, kPitchBattersFaced));
    return true;
  });
}

int RunVerify(int argc, char** argv) {
  if (argc != 2) return Usage("usage: qrvdb verify BASE");
  std::uint32_t count = 0;
  const IsamError error = VerifyIsamFile(PlatformFileLayer(), argv[1], PlayerFileLayout(), &count);
  if (error != kIsamOk) return Fail(argv[1], IsamErrorText(error));
  std::printf("%s: sound, %u records\n", argv[1], count);
  return kExitOk;
}

}  // namespace qrv
