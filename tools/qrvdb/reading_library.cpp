// The library of the reading commands, with what it refused.
#include "tools/qrvdb/reading_library.h"

#include <cstdio>

#include "isam/engine_library.h"
#include "isam/isam_error.h"
#include "platform/database_library.h"
#include "playerdb/player_file.h"
#include "tools/qrvdb/commands.h"

namespace qrv {
namespace {

constexpr const char* kGameLibraryFile = kGameLibraryFileName;

// A player's words for a library's refusal of a player file, with the next step.
std::string RefusalWords(std::int16_t code) {
  switch (code) {
    case kIsamNotFound:
      return "there is no player file here (qrvplyr.dat and qrvplyr.idx): check the folder's "
             "name; name the game folder or a database folder, as .\\Databases\\zt2019";
    case kIsamOpenConflict:
      return "the player file is open in another program: close the game and zt2019fix, then "
             "try again";
    case kIsamIoError:
      return "the disk reported a failure while the player file was read: check the disk, "
             "then try again";
    case kIsamRecoveryBlocked:
      return "a rewrite of the player file was cut short, and the file is open in another "
             "program: close the game and zt2019fix, then try again";
    case kIsamBadJournal:
      return "a rewrite of the player file was cut short and cannot be rolled back: restore "
             "a backup of this database (qrvdb backups lists them)";
    case kIsamNotOurFile:
    case kIsamWrongVersion:
    case kIsamBadHeader:
    case kIsamRecordLengthMismatch:
    case kIsamKeyMismatch:
    case kIsamNotAPair:
    case kIsamTruncated:
    case kIsamIndexOutOfRange:
    case kIsamIndexUnsorted:
    case kIsamIndexDuplicate:
    case kIsamIndexDataDisagree:
    case kIsamRecordDamaged:
      return "the player file is damaged, or is not a player file of Quorvath 11: restore a "
             "backup of this database (qrvdb backups lists them)";
    default:
      break;
  }
  return "the database library could not read the player file; close the game and "
         "zt2019fix, then try again";
}

DatabaseLibrary& ProgramBinding() {
  return Installed<DatabaseLibrary>::Default();
}

bool IsEngine(const DatabaseLibrary& library) {
  return &library == &EngineDatabaseLibrary();
}

}  // namespace

// Forwards every entry to the chosen library and keeps the last code that was a refusal: any
// code but success, and for the record reads also but "no more records", their normal end.
// Any entry may refuse, so it watches them all.
class RefusalRecorder final : public DatabaseLibraryWrapper {
 public:
  explicit RefusalRecorder(DatabaseLibrary& library) : DatabaseLibraryWrapper(library) {}

  std::int16_t Start(std::int16_t index_buffers, std::int16_t files, std::int16_t node_sectors,
                     std::int16_t data_buffers, std::uint16_t profile, const char* user,
                     const char* password, const char* server) override {
    return Keep("start",
                DatabaseLibraryWrapper::Start(index_buffers, files, node_sectors, data_buffers,
                                              profile, user, password, server));
  }
  std::int16_t End() override { return Keep("end", DatabaseLibraryWrapper::End()); }
  std::int16_t OpenFile(FileDefinition& definition) override {
    return Keep("open", DatabaseLibraryWrapper::OpenFile(definition));
  }
  std::int16_t CloseFile(FileDefinition& definition) override {
    return Keep("close", DatabaseLibraryWrapper::CloseFile(definition));
  }
  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override {
    return KeepRead(DatabaseLibraryWrapper::FirstRecord(index_file_number, buffer));
  }
  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    return KeepRead(DatabaseLibraryWrapper::NextRecord(index_file_number, buffer));
  }
  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    return Keep("rewrite", DatabaseLibraryWrapper::RewriteRecord(data_file_number, buffer));
  }

  // What the last refusal means for a player, and what to do, with the code after it for a
  // question to the makers ("there is no player file here (qrvplyr.dat and qrvplyr.idx): check
  // the folder's name (code 206)"; the game's library's codes are our engine's).
  std::string Refusal() const {
    if (entry_ == nullptr) return "the database library refused it";
    const std::string code = " (" + std::string(engine() ? "" : kGameLibraryFile) +
                             (engine() ? "" : " ") + "code " + std::to_string(code_) + ")";
    return RefusalWords(code_) + code;
  }

  bool engine() const { return IsEngine(wrapped()); }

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

ReadingLibrary::ReadingLibrary(LibraryChoice choice)
    : recorder_(std::make_unique<RefusalRecorder>(
          choice == LibraryChoice::kEngine ? EngineDatabaseLibrary() : ProgramBinding())),
      use_recorder_(*recorder_) {
  running_recorder = recorder_.get();
}

ReadingLibrary::~ReadingLibrary() {
  if (started_) CloseDatabaseLibrary();
  running_recorder = nullptr;
}

bool ReadingLibrary::Start() {
  started_ = OpenDatabaseLibrary() == 1;
  if (started_) return true;
  if (recorder_->engine()) {
    PrintF(stderr, "qrvdb: the database library does not start: %s\n",
           recorder_->Refusal().c_str());
  } else {
    // The utility's own words for it, and where the program looks for the library.
    PrintF(stderr,
           "qrvdb: %s: Unable to load database DLL (looked for in qrvdb's folder and the "
           "working folder): run qrvdb in the game folder, the one holding %s\n",
           kGameLibraryFile, kGameLibraryFile);
  }
  return false;
}

std::string LibraryRefusal() {
  return running_recorder != nullptr ? running_recorder->Refusal() : "refused";
}

}  // namespace qrv
