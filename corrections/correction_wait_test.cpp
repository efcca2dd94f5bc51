// The correction command as one wait: every library call inside it, every message outside it
// with the input that came meanwhile dropped first, and the input dropped again at its end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corrections/correction_passes.h"
#include "corrections/correction_table.h"
#include "corrections/testing/correction_database.h"
#include "corrections/testing/fixed_selection_list.h"
#include "corrections/testing/told_texts.h"
#include "platform/file_layer.h"
#include "platform/installed.h"
#include "platform/process.h"
#include "platform/testing/memory_file_layer.h"
#include "platform/testing/recording_database_library.h"
#include "platform/testing/recording_wait_state.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

namespace told = testing::told;

using testing::kInputDiscarded;
using testing::kWaitBegun;
using testing::LibraryEntry;
using testing::PlayerMatching;

using Course = std::vector<std::string>;

constexpr int kSlot = 3;
constexpr char kFolder[] = "C:\\Game\\Databases\\zt2019";
constexpr char kLibraryCalls[] = "library";
constexpr char kBackupCalls[] = "backup";
constexpr std::int16_t kLibraryError = 77;  // any library code but 0 and 101

class TestDialog final : public CorrectionPasses {
 public:
  using CorrectionPasses::CorrectionPasses;
  testing::FixedSelectionList list{kSlot};
  GameSettings settings;

 protected:
  DatabaseList& database_list() override { return list; }
  const GameSettings& game_settings() const override { return settings; }
};

// The library calls of a pass, noted once for each run of them, and whether any came
// while the program was not waiting.
class NotingLibrary final : public testing::RecordingDatabaseLibrary<PlayerRecord> {
 public:
  NotingLibrary(Course& course, const testing::RecordingWaitState& wait)
      : course_(course), wait_(wait) {}

  int calls_outside_wait = 0;

  std::int16_t OpenFile(FileDefinition& definition) override {
    Note();
    return RecordingDatabaseLibrary::OpenFile(definition);
  }
  std::int16_t CloseFile(FileDefinition& definition) override {
    Note();
    return RecordingDatabaseLibrary::CloseFile(definition);
  }
  std::int16_t FirstRecord(std::int16_t file, void* buffer) override {
    Note();
    return RecordingDatabaseLibrary::FirstRecord(file, buffer);
  }
  std::int16_t NextRecord(std::int16_t file, void* buffer) override {
    Note();
    return RecordingDatabaseLibrary::NextRecord(file, buffer);
  }
  std::int16_t RewriteRecord(std::int16_t file, void* buffer) override {
    Note();
    return RecordingDatabaseLibrary::RewriteRecord(file, buffer);
  }

 private:
  void Note() {
    if (!wait_.waiting()) ++calls_outside_wait;
    if (course_.empty() || course_.back() != kLibraryCalls) course_.emplace_back(kLibraryCalls);
  }

  Course& course_;
  const testing::RecordingWaitState& wait_;
};

// The files: the version files in memory, and a database folder whose player files the backup
// copies, in which everything asked succeeds. Each run of the backup's calls is noted in the
// course, with whether any came while the program was not waiting.
class NotingFiles final : public FileLayerWrapper {
 public:
  NotingFiles(FileLayer& version_files, Course& course, const testing::RecordingWaitState& wait)
      : FileLayerWrapper(version_files), course_(course), wait_(wait) {}

  int calls_outside_wait = 0;

  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    if (IsVersionFile(path)) return inner().Open(path, access, handle);
    return Made(handle);
  }
  FileResult CreateNew(const char*, FileHandle* handle) override { return Made(handle); }
  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    return IsOurs(handle) ? Note() : inner().ReadAt(handle, offset, buffer, size);
  }
  FileResult WriteAt(FileHandle, std::uint64_t, const void*, std::size_t) override {
    return Note();
  }
  FileResult Sync(FileHandle) override { return Note(); }
  FileResult SyncFolderOf(const char*) override { return Note(); }
  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    if (!IsOurs(handle)) return inner().Size(handle, size);
    *size = 0;
    return Note();
  }
  FileResult Close(FileHandle handle) override {
    return IsOurs(handle) ? Note() : inner().Close(handle);
  }
  FileResult Remove(const char*) override { return Note(); }
  FileResult Rename(const char*, const char*) override { return Note(); }
  FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) override {
    entries->clear();
    if (std::string(folder) == kFolder) {
      *entries = {{"qrvplyr.dat", false}, {"qrvplyr.idx", false}};
    }
    return Note();
  }
  FileResult MakeFolder(const char*) override { return Note(); }
  FileResult RemoveFolder(const char*) override { return Note(); }

 private:
  static constexpr FileHandle kOurs = 1 << 20;  // above every handle of the version files

  static bool IsVersionFile(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, "\\VER") == 0;
  }
  static bool IsOurs(FileHandle handle) { return handle >= kOurs; }
  FileResult Made(FileHandle* handle) {
    *handle = kOurs;
    return Note();
  }
  FileResult Note() {
    if (!wait_.waiting()) ++calls_outside_wait;
    if (course_.empty() || course_.back() != kBackupCalls) course_.emplace_back(kBackupCalls);
    return FileResult::kOk;
  }

  Course& course_;
  const testing::RecordingWaitState& wait_;
};

// The clock and the mutex of the backup, which count as its calls too.
class NotingProcess final : public Process {
 public:
  explicit NotingProcess(NotingFiles& files) : files_(files) {}
  LocalTime Now() override {
    BestEffort(files_.SyncFolderOf(""));  // a mark in the course, not a sync
    return {2019, 4, 1, 12, 0, 0};
  }
  MutexResult HoldNamedMutex(const std::string&) override { return MutexResult::kHeld; }
  OwnedMutex OwnNamedMutex(const std::string&) override { return {MutexResult::kHeld, nullptr}; }

 private:
  NotingFiles& files_;
};

// Each message as "message: TEXT", and each output line as "output: TEXT".
class NotingMessages final : public Messages {
 public:
  explicit NotingMessages(Course& course) : course_(course) {}
  void ShowMessage(const char* text) override {
    course_.push_back(std::string("message: ") + text);
  }
  void WriteOutput(const char* text) override { course_.push_back(std::string("output: ") + text); }

 private:
  Course& course_;
};

// The doubles' state is public: the cases' set-ups reach it.
class CorrectionWaitTest : public ::testing::Test {
 public:
  CorrectionWaitTest() {
    files.Add(std::string(kFolder) + "\\VER", "\x0B");  // the game's current format, 11
    dialog.settings.location_slots[kSlot] = kFolder;
  }

  Course course;
  testing::RecordingWaitState wait{course};
  ScopedUse<WaitState> use_wait{wait};
  NotingMessages messages{course};
  ScopedUse<Messages> use_messages{messages};
  NotingLibrary library{course, wait};
  ScopedUse<DatabaseLibrary> use_library{library};
  testing::MemoryFileLayer files;
  NotingFiles backup{files, course, wait};
  NotingProcess process{backup};
  TestDialog dialog{backup, process};
};

TEST_F(CorrectionWaitTest, TheWorkWaitsAndEveryMessageFollowsDiscardedInput) {
  const std::string read_error_line(told::kReadErrorLine);
  const std::string no_selection(told::kNoSelection);
  struct Case {
    const char* name;
    std::function<void(CorrectionWaitTest&)> arrange;
    Course course;
  } cases[] = {
      {"corrected",
       [](CorrectionWaitTest& t) { t.library.records = {PlayerMatching(1, CorrectionTable()[0])}; },
       {kWaitBegun, kLibraryCalls, kBackupCalls, kLibraryCalls, kInputDiscarded,
        std::string("message: ") + told::kSuccess, kWaitBegun, kInputDiscarded}},
      // The folder is looked at for a restore cut short, which every message would mention.
      {"no match",
       [](CorrectionWaitTest&) {},
       {kWaitBegun, kLibraryCalls, kBackupCalls, kInputDiscarded,
        std::string("message: ") + told::kNoMatch, kWaitBegun, kInputDiscarded}},
      // The output line goes out at once; only the message box waits for the dropped input.
      // The pass closes its file after the message, inside the wait again.
      {"read error in the applying pass",
       [](CorrectionWaitTest& t) {
         t.library.records = {PlayerMatching(1, CorrectionTable()[0])};
         t.library.ScriptResult(LibraryEntry::kNextRecord, 0);
         t.library.ScriptResult(LibraryEntry::kNextRecord, kLibraryError);
       },
       {kWaitBegun, kLibraryCalls, kBackupCalls, kLibraryCalls, "output: " + read_error_line,
        kInputDiscarded, std::string("message: ") + told::kReadError, kWaitBegun, kLibraryCalls,
        kInputDiscarded}},
      // The player-file layer's own message of a refused exclusive open.
      {"exclusive open refused",
       [](CorrectionWaitTest& t) {
         t.library.records = {PlayerMatching(1, CorrectionTable()[0])};
         t.library.ScriptResult(LibraryEntry::kOpenFile, 0);
         t.library.ScriptResult(LibraryEntry::kOpenFile, kLibraryError);
       },
       {kWaitBegun, kLibraryCalls, kBackupCalls, kLibraryCalls, kInputDiscarded,
        std::string("message: ") + told::kOpenFailed, kWaitBegun, kInputDiscarded}},
      {"no selection",
       [](CorrectionWaitTest& t) { t.dialog.list.selected = false; },
       {kWaitBegun, kInputDiscarded, "message: " + no_selection, kWaitBegun, kInputDiscarded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    course.clear();
    library.records.clear();
    library.calls.clear();
    dialog.list.selected = true;
    c.arrange(*this);

    dialog.OnMakeCorrections();

    EXPECT_EQ(course, c.course);
    EXPECT_EQ(library.calls_outside_wait, 0);
    EXPECT_EQ(backup.calls_outside_wait, 0);
    EXPECT_FALSE(wait.waiting());
    EXPECT_EQ(&Installed<Messages>::Current(), &messages) << "the messages of before are back";
  }
}

}  // namespace
}  // namespace qrv
