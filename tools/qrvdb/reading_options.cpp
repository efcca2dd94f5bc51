// The reading commands' options, and the library they read through with what it refused.
#include "tools/qrvdb/reading_options.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "isam/engine_library.h"
#include "isam/isam_file.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

constexpr std::string_view kTsvOption = "--tsv";
constexpr std::string_view kLibraryOption = "--library=";
constexpr std::string_view kGameLibrary = "game";
constexpr std::string_view kEngineLibrary = "engine";
constexpr char kGameLibraryFile[] = "ctreestd.dll";

DatabaseLibrary& ProgramBinding() {
  return Installed<DatabaseLibrary>::Default();
}

bool IsEngine(const DatabaseLibrary& library) {
  return &library == &EngineDatabaseLibrary();
}

// Writes the reason of a usage error and the command's usage line; false, for the parser.
bool UsageError(const char* command, const std::string& reason, const char* usage) {
  std::fprintf(stderr, "qrvdb: %s: %s\n%s\n", command, reason.c_str(), usage);
  return false;
}

}  // namespace

// Forwards every entry to the chosen library and keeps the last code that was a refusal: any
// code but success, and for the record reads also but "no more records", their normal end.
class RefusalRecorder final : public DatabaseLibrary {
 public:
  explicit RefusalRecorder(DatabaseLibrary& library) : library_(library) {}

  std::int16_t Start(std::int16_t index_buffers, std::int16_t files, std::int16_t node_sectors,
                     std::int16_t data_buffers, std::uint16_t profile, const char* user,
                     const char* password, const char* server) override {
    return Keep("start", library_.Start(index_buffers, files, node_sectors, data_buffers, profile,
                                        user, password, server));
  }
  std::int16_t End() override { return Keep("end", library_.End()); }
  std::int16_t OpenFile(FileDefinition& definition) override {
    return Keep("open", library_.OpenFile(definition));
  }
  std::int16_t CloseFile(FileDefinition& definition) override {
    return Keep("close", library_.CloseFile(definition));
  }
  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override {
    return KeepRead(library_.FirstRecord(index_file_number, buffer));
  }
  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    return KeepRead(library_.NextRecord(index_file_number, buffer));
  }
  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    return Keep("rewrite", library_.RewriteRecord(data_file_number, buffer));
  }

  // The engine's text of the last refusal, or the game library's entry and code.
  std::string Refusal() const {
    if (entry_ == nullptr) return "refused";
    if (IsEngine(library_)) return IsamErrorText(code_);
    return std::string(kGameLibraryFile) + " refused the " + entry_ + " with code " +
           std::to_string(code_);
  }

  bool engine() const { return IsEngine(library_); }

 private:
  std::int16_t Keep(const char* entry, std::int16_t code) {
    if (code != kLibrarySuccess) {
      entry_ = entry;
      code_ = code;
    }
    return code;
  }
  std::int16_t KeepRead(std::int16_t code) {
    return code == kLibraryNoMoreRecords ? code : Keep("read", code);
  }

  DatabaseLibrary& library_;
  const char* entry_ = nullptr;  // the entry that refused last, nullptr while none has
  std::int16_t code_ = kLibrarySuccess;
};

namespace {

// The recorder of the reading command that runs, for LibraryRefusal.
RefusalRecorder* running_recorder = nullptr;

}  // namespace

const char* GameLibraryAbsence() {
  if (!IsEngine(ProgramBinding())) return nullptr;
  return "this qrvdb reads only our engine's files: the game's ctreestd.dll is a 32-bit "
         "Windows library, which only the Windows qrvdb.exe loads";
}

LibraryChoice DefaultLibraryChoice() {
  return GameLibraryAbsence() == nullptr ? LibraryChoice::kGame : LibraryChoice::kEngine;
}

bool ParseReadingOptions(int argc, char** argv, bool takes_tsv, const char* usage,
                         ReadingOptions* options) {
  const char* command = argv[0];
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // "-" alone is an operand: standard output for export.
    if (argument.size() < 2 || argument[0] != '-') {
      options->operands.emplace_back(argument);
    } else if (takes_tsv && argument == kTsvOption) {
      options->tsv = true;
    } else if (argument.substr(0, kLibraryOption.size()) == kLibraryOption) {
      const std::string_view name = argument.substr(kLibraryOption.size());
      if (name == kEngineLibrary) {
        options->library = LibraryChoice::kEngine;
      } else if (name != kGameLibrary) {
        return UsageError(command, std::string(argument) + ": the library is game or engine",
                          usage);
      } else if (const char* absence = GameLibraryAbsence()) {
        return UsageError(command, std::string(argument) + ": " + absence, usage);
      } else {
        options->library = LibraryChoice::kGame;
      }
    } else {
      return UsageError(command, "unknown option " + std::string(argument), usage);
    }
  }
  return true;
}

ReadingLibrary::ReadingLibrary(LibraryChoice choice)
    : recorder_(std::make_unique<RefusalRecorder>(
          choice == LibraryChoice::kEngine ? EngineDatabaseLibrary() : ProgramBinding())),
      before_(Installed<DatabaseLibrary>::Use(recorder_.get())) {
  running_recorder = recorder_.get();
}

ReadingLibrary::~ReadingLibrary() {
  if (started_) CloseDatabaseLibrary();
  Installed<DatabaseLibrary>::Use(before_);
  running_recorder = nullptr;
}

bool ReadingLibrary::Start() {
  started_ = OpenDatabaseLibrary() == 1;
  if (started_) return true;
  if (recorder_->engine()) {
    std::fprintf(stderr, "qrvdb: the database library does not start: %s\n",
                 recorder_->Refusal().c_str());
  } else {
    // The utility's own words for it, and where the program looks for the library.
    std::fprintf(stderr,
                 "qrvdb: %s: Unable to load database DLL (looked for in qrvdb's folder and the "
                 "working folder)\n",
                 kGameLibraryFile);
  }
  return false;
}

std::string LibraryRefusal() {
  return running_recorder != nullptr ? running_recorder->Refusal() : "refused";
}

}  // namespace qrv
