// qrvdb's player-file commands: create, load, export, dump, verify.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "isam/isam_build.h"
#include "isam/isam_file.h"
#include "playerdb/player_record.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/field_text.h"
#include "tools/qrvdb/player_layout.h"

namespace qrv {
namespace {

constexpr char kStandardStream[] = "-";

// The one error line of a failed command, naming the file it concerns.
int Fail(const std::string& file, const char* text) {
  std::fprintf(stderr, "qrvdb: %s: %s\n", file.c_str(), text);
  return kExitFailed;
}

int Usage(const char* form) {
  std::fprintf(stderr, "usage: qrvdb %s\n", form);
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

// Walks BASE read-only, handing each record to `visit` (which returns false to stop with a
// failure it has reported). Returns the exit status.
template <typename Visit>
int Walk(const std::string& base, Visit visit) {
  std::unique_ptr<IsamFile> file;
  IsamError error = IsamFile::Open(PlatformFileLayer(), base, PlayerFileLayout(), true, &file);
  if (error != kIsamOk) return Fail(base, IsamErrorText(error));
  PlayerRecord record;
  for (error = file->First(&record); error == kIsamOk; error = file->Next(&record)) {
    if (!visit(record)) return kExitFailed;
  }
  if (error != kIsamNoMoreRecords) return Fail(base, IsamErrorText(error));
  error = file->Close();
  if (error != kIsamOk) return Fail(base, IsamErrorText(error));
  return kExitOk;
}

}  // namespace

int RunCreate(int argc, char** argv) {
  if (argc != 2) return Usage("create BASE");
  const IsamError error = CreateIsamFile(PlatformFileLayer(), argv[1], PlayerFileLayout());
  return error == kIsamOk ? kExitOk : Fail(argv[1], IsamErrorText(error));
}

int RunLoad(int argc, char** argv) {
  if (argc != 3) return Usage("load BASE FILE");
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
  if (argc != 3) return Usage("export BASE FILE");
  const std::string base = argv[1];
  if (std::strcmp(argv[2], kStandardStream) == 0) {
    const int status = Walk(base, [](const PlayerRecord& record) {
      if (std::fwrite(&record, sizeof record, 1, stdout) == 1) return true;
      Fail("standard output", "write failed");
      return false;
    });
    if (status == kExitOk && std::fflush(stdout) != 0)
      return Fail("standard output", "write failed");
    return status;
  }
  // A file gets the whole export or nothing: written beside it, then renamed over it.
  const std::string target = argv[2];
  const std::string partial = target + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) return Fail(target, "cannot be created");
  bool write_failed = false;
  int status = Walk(base, [&](const PlayerRecord& record) {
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
  if (argc != 2) return Usage("dump BASE");
  return Walk(argv[1], [](const PlayerRecord& record) {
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
  if (argc != 2) return Usage("verify BASE");
  std::uint32_t count = 0;
  const IsamError error = VerifyIsamFile(PlatformFileLayer(), argv[1], PlayerFileLayout(), &count);
  if (error != kIsamOk) return Fail(argv[1], IsamErrorText(error));
  std::printf("%s: sound, %u records\n", argv[1], count);
  return kExitOk;
}

}  // namespace qrv
