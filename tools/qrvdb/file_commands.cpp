// qrvdb's player-file commands: create, load and verify with our engine; export and dump
// through the player-file layer and the database library the options choose.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/escaped_text.h"
#include "isam/isam_build.h"
#include "platform/durable_files.h"
#include "platform/file_layer.h"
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
  PrintF(stderr, "%s\n", line);
  return kExitUsage;
}

std::string InputName(const char* file) {
  return std::strcmp(file, kStandardStream) == 0 ? "standard input" : file;
}

// Reads all of `file` ("-": standard input; a file through `files`). False when it cannot be
// opened or read.
bool ReadAll(FileLayer& files, const char* file, std::string* bytes) {
  if (std::strcmp(file, kStandardStream) != 0) {
    return ReadSmallFile(files, file, std::numeric_limits<std::size_t>::max(), bytes) ==
           FileResult::kOk;
  }
  char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes->append(chunk, n);
  return !std::ferror(stdin);
}

// The export's output file, written through `files` in large pieces: made
// beside the target under the name TARGET.partial, and renamed over the target only once it is
// whole and synced, so that the target is the whole export or what it was before.
class ExportFile {
 public:
  ExportFile(FileLayer& files, std::string target)
      : files_(files), target_(std::move(target)), partial_(target_ + ".partial"), file_(files_) {}
  ~ExportFile() { Discard(); }
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  bool Create() { return Check(file_.CreateOrTruncate(partial_.c_str())); }

  bool Write(const PlayerRecord& record) {
    const auto* bytes = reinterpret_cast<const char*>(&record);
    pending_.append(bytes, sizeof record);
    return pending_.size() < kPieceSize || Flush();
  }

  // Writes what is pending, syncs and closes the file and puts it in the target's place, its
  // folder entry made durable (a failure of that last step is still reported).
  bool Publish() {
    if (!Flush() || !Check(files_.Sync(file_.get())) || !Check(file_.Close())) return false;
    const FileResult replaced = ReplaceFileDurably(files_, partial_, target_);
    std::uint64_t size = 0;
    // Renamed but not made durable: the target is the whole export all the same.
    published_ = replaced == FileResult::kOk ||
                 files_.Probe(partial_.c_str(), &size) == FileResult::kNotFound;
    return Check(replaced);
  }

  // Closes and removes the partial file, unless it was published.
  void Discard() {
    if (published_) return;
    file_.Reset();
    BestEffort(files_.Remove(partial_.c_str()));
    published_ = true;  // nothing left to discard
  }

  // Why the last call failed, for the error line.
  const char* failure() const {
    return failure_ == FileResult::kNoSpace ? "write failed: the disk is full" : "write failed";
  }

 private:
  static constexpr std::size_t kPieceSize = 1 << 20;

  bool Flush() {
    if (pending_.empty()) return true;
    if (!Check(files_.WriteAt(file_.get(), written_, pending_.data(), pending_.size()))) {
      return false;
    }
    written_ += pending_.size();
    pending_.clear();
    return true;
  }
  bool Check(FileResult result) {
    if (result == FileResult::kOk) return true;
    failure_ = result;
    return false;
  }

  FileLayer& files_;
  const std::string target_;
  const std::string partial_;
  ScopedFile file_;  // the partial file while it is written
  std::string pending_;
  std::uint64_t written_ = 0;
  FileResult failure_ = FileResult::kOk;
  bool published_ = false;
};

// Walks BASE read-only as the utility's counting pass does, through the player-file layer and
// the chosen database library, handing each record to `visit` (which returns false to stop
// with a failure it has reported). Returns the exit status.
template <typename Visit>
int Walk(FileLayer& files, const std::string& base, LibraryChoice choice, Visit visit) {
  ReadingLibrary library(choice);
  if (!library.Start()) return kExitFailed;
  if (base.size() >= kPlayerPathSize) return Fail(base, "the base path is too long");
  if (RefusedForJournal(files, base)) return kExitFailed;
  PlayerFile file;
  file.Define();
  file.SetName(base.c_str());
  if (file.OpenDefined(PlayerFile::Access::kReadOnly) != kFileOk)
    return Fail(base, LibraryRefusal());
  PlayerRecord record;
  std::int16_t read = file.First(kPlayerIndexKey, record);
  for (; read == kFileOk; read = file.Next(kPlayerIndexKey, record)) {
    if (!visit(record)) {
      static_cast<void>(file.Close());  // the visit has said why it stopped
      return kExitFailed;
    }
  }
  if (read != kFileNoMoreRecords) {
    const std::string why = LibraryRefusal();
    static_cast<void>(file.Close());  // the read's refusal is the one told
    return Fail(base, why);
  }
  if (file.Close() != kFileOk) return Fail(base, LibraryRefusal());
  return kExitOk;
}

}  // namespace

int RunCreate(int argc, char** argv) {
  if (argc != 2) return Usage("usage: qrvdb create BASE");
  const IsamError error =
      CreateIsamFile(Installed<FileLayer>::Current(), argv[1], PlayerFileLayout());
  return error == kIsamOk ? kExitOk : Fail(argv[1], IsamErrorText(error));
}

int RunLoad(int argc, char** argv) {
  if (argc != 3) return Usage("usage: qrvdb load BASE FILE");
  FileLayer& files = Installed<FileLayer>::Current();
  std::string records;
  if (!ReadAll(files, argv[2], &records)) return Fail(InputName(argv[2]), "cannot be read");
  if (records.size() % kPlayerRecordLength != 0) {
    return Fail(InputName(argv[2]), "is not a whole number of 664-byte records; nothing was added");
  }
  const IsamError error =
      LoadIsamRecords(files, argv[1], PlayerFileLayout(),
                      reinterpret_cast<const std::uint8_t*>(records.data()), records.size());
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
  FileLayer& files = Installed<FileLayer>::Current();
  const std::string& base = options.operands[0];
  if (options.operands[1] == kStandardStream) {
    const int status = Walk(files, base, options.library, [](const PlayerRecord& record) {
      if (std::fwrite(&record, sizeof record, 1, stdout) == 1) return true;
      Fail("standard output", "write failed");
      return false;
    });
    if (status == kExitOk && std::fflush(stdout) != 0)
      return Fail("standard output", "write failed");
    return status;
  }
  // A file gets the whole export or nothing.
  const std::string& target = options.operands[1];
  ExportFile out(files, target);
  if (!out.Create()) return Fail(target, "cannot be created");
  bool write_failed = false;
  const int status = Walk(files, base, options.library, [&](const PlayerRecord& record) {
    if (out.Write(record)) return true;
    write_failed = true;
    return false;
  });
  if (status != kExitOk && !write_failed) return status;  // the walk's failure, reported
  if (write_failed || !out.Publish()) return Fail(target, out.failure());
  return kExitOk;
}

int RunDump(int argc, char** argv) {
  constexpr char kDumpUsage[] = "usage: qrvdb dump [--library=game|engine] BASE";
  ReadingOptions options;
  if (!ParseReadingOptions(argc, argv, /*takes_tsv=*/false, kDumpUsage, &options)) {
    return kExitUsage;
  }
  if (options.operands.size() != 1) return Usage(kDumpUsage);
  return Walk(Installed<FileLayer>::Current(), options.operands[0], options.library,
              [](const PlayerRecord& record) {
                // One line per record, for tools: never wrapped.
                char line[1024];
                std::snprintf(
                    line, sizeof line,
                    "local_id=%d universal_id=%u stint_type=%u first_name=%s display_name=%s "
                    "injury_rating_a=%u injury_rating_b=%u injury_rating_c=%u plate_appearances=%u "
                    "batters_faced=%u\n",
                    record.local_id.get(), record.universal_id.get(), record.stint_type,
                    QuotedText(first_name_text(record)).c_str(),
                    QuotedText(display_name_text(record)).c_str(), record.injury_rating_a,
                    record.injury_rating_b, record.injury_rating_c,
                    plate_appearances(record.batting_line),
                    pitching_stat(record.pitching_line, kPitchBattersFaced));
                PrintUnwrapped(stdout, line);
                return true;
              });
}

int RunVerify(int argc, char** argv) {
  if (argc != 2) return Usage("usage: qrvdb verify BASE");
  FileLayer& files = Installed<FileLayer>::Current();
  if (RefusedForJournal(files, argv[1])) return kExitFailed;
  std::uint32_t count = 0;
  const IsamError error = VerifyIsamFile(files, argv[1], PlayerFileLayout(), &count);
  if (error != kIsamOk) return Fail(argv[1], IsamErrorText(error));
  PrintF(stdout, "%s: sound, %u records\n", argv[1], count);
  return kExitOk;
}

}  // namespace qrv
