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
#include "platform/folder_backup.h"
#include "platform/installed.h"
#include "platform/testing/memory_unshared_files.h"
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

// A folder backup that does everything asked of it, noting each run of its calls in the
// course and whether any came while the program was not waiting. Its folders hold the player
// files of our engine.
class NotingBackup final : public FolderBackup {
 public:
  NotingBackup(Course& course, const testing::RecordingWaitState& wait)
      : course_(course), wait_(wait) {}

  int calls_outside_wait = 0;

  BackupResult ListFiles(const std::string&, std::vector<std::string>* names) override {
    *names = {"qrvplyr.dat", "qrvplyr.idx"};
    return Note();
  }
  BackupResult ListFolders(const std::string&, std::vector<std::string>* names) override {
    names->clear();
    return Note();
  }
  BackupResult MakeFolder(const std::string&) override { return Note(); }
  BackupResult CopyFile(const std::string&, const std::string&) override { return Note(); }
  BackupResult WriteNewFile(const std::string&, const std::string&) override { return Note(); }
  BackupResult ReplaceFile(const std::string&, const std::string&) override { return Note(); }
  BackupResult ProbeUnused(const std::string&) override { return Note(); }
  BackupResult RemoveFile(const std::string&) override { return Note(); }
  BackupResult RemoveFolder(const std::string&) override { return Note(); }
  LocalTime Now() override {
    Note();
    return {2019, 4, 1, 12, 0, 0};
  }
  BackupResult HoldNamedMutex(const std::string&) override { return Note(); }

 private:
  BackupResult Note() {
    if (!wait_.waiting()) ++calls_outside_wait;
    if (course_.empty() || course_.back() != kBackupCalls) course_.emplace_back(kBackupCalls);
    return BackupResult::kOk;
  }

  Course& course_;
  const testing::RecordingWaitState& wait_;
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
  NotingBackup backup{course, wait};
  ScopedUse<FolderBackup> use_backup{backup};
  testing::MemoryUnsharedFiles files;
  ScopedUse<UnsharedFileSystem> use_files{files};
  TestDialog dialog;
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
      {"no match",
       [](CorrectionWaitTest&) {},
       {kWaitBegun, kLibraryCalls, kInputDiscarded, std::string("message: ") + told::kNoMatch,
        kWaitBegun, kInputDiscarded}},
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
