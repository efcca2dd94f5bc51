// The library of a ctreestd.dll for the end-to-end tests: the stand-in's engine, except that
// the Nth call in the process of the next-record entry fails with an I/O error (N from the
// environment variable QRV_E2E_FAIL_NEXT), or of the rewrite entry, which then writes nothing
// (N from QRV_E2E_FAIL_REWRITE), or the Nth rewrite never returns: the rewrites before it are
// done, the named event kRewriteBlockedEvent is set and the call waits for good, so that a
// test can end the process in the middle of the applying pass (N from QRV_E2E_BLOCK_REWRITE).
// Unset or 0: never. It lets a test see what the utility does when a read or a rewrite fails
// in the middle of a walk, and what a player is left with when the program is killed there.
//
// With QRV_E2E_JOURNAL_ROOM=N the disk fills up under the engine: the rollback journal takes N
// writes, and each one after fails as on a full disk (the engine's own refusal then).
//
// With QRV_E2E_HOLD_NEXT=N the Nth next-record call is held instead: it looks whether the
// calling thread shows the wait cursor, signals the named event kHeldWithWaitCursor or
// kHeldWithOtherCursor accordingly, and goes on only once kRelease is signalled (or after
// kHoldLimitMs), so that the test acts while the utility is known to be in the middle of its
// command.
#include <windows.h>

#include <cstdlib>

#include "isam/engine_library.h"
#include "isam/engine_library_class.h"
#include "isam/isam_error.h"
#include "isam/standin/standin_library.h"
#include "platform/testing/fault_injecting_database_library.h"

namespace qrv {
namespace {

constexpr char kRewriteBlockedEvent[] = "qrv-e2e-rewrite-blocked";

// The events of a hold, shared with the e2e driver by name.
constexpr const char kHeldWithWaitCursor[] = "qrv_e2e_held_wait_cursor";
constexpr const char kHeldWithOtherCursor[] = "qrv_e2e_held_other_cursor";
constexpr const char kRelease[] = "qrv_e2e_release";
// A test that never releases does not keep the utility forever.
constexpr DWORD kHoldLimitMs = 60000;

int FromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0 : std::atoi(text);
}

void Hold() {
  const bool wait_cursor = GetCursor() == LoadCursorA(nullptr, IDC_WAIT);
  // Auto-reset events: each signal is taken by one wait, so every hold is seen and released
  // once.
  HANDLE held =
      CreateEventA(nullptr, FALSE, FALSE, wait_cursor ? kHeldWithWaitCursor : kHeldWithOtherCursor);
  HANDLE release = CreateEventA(nullptr, FALSE, FALSE, kRelease);
  if (held != nullptr) SetEvent(held);
  if (release != nullptr) WaitForSingleObject(release, kHoldLimitMs);
  if (held != nullptr) CloseHandle(held);
  if (release != nullptr) CloseHandle(release);
}

// The platform's file layer, on which the journal's writes fail as on a full disk once `room`
// of them (0: no limit) took effect.
class FillingDisk final : public FileLayerWrapper {
 public:
  FillingDisk(FileLayer& inner, int room) : FileLayerWrapper(inner), room_(room) {}
  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    const FileResult made = inner().CreateOrTruncate(path, handle);
    const std::string name = path;
    if (made == FileResult::kOk && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".jnl") == 0) {
      journal_ = *handle;
    }
    return made;
  }
  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    if (room_ > 0 && handle == journal_ && written_ >= room_) return FileResult::kNoSpace;
    if (handle == journal_) ++written_;
    return inner().WriteAt(handle, offset, buffer, size);
  }

 private:
  int room_;
  int written_ = 0;
  FileHandle journal_ = kNoFileHandle;
};

DatabaseLibrary& Engine() {
  static FillingDisk disk(PlatformFileLayer(), FromEnvironment("QRV_E2E_JOURNAL_ROOM"));
  static EngineLibrary engine(disk);
  return engine;
}

class FaultyLibrary final : public testing::FaultInjectingDatabaseLibrary {
 public:
  FaultyLibrary() : FaultInjectingDatabaseLibrary(Engine()) {
    if (const int n = FromEnvironment("QRV_E2E_FAIL_NEXT"); n > 0) {
      FailCall(testing::LibraryEntry::kNextRecord, n, kIsamIoError);
    } else if (const int m = FromEnvironment("QRV_E2E_FAIL_REWRITE"); m > 0) {
      FailCall(testing::LibraryEntry::kRewriteRecord, m, kIsamIoError);
    }
    block_rewrite_ = FromEnvironment("QRV_E2E_BLOCK_REWRITE");
    hold_next_ = FromEnvironment("QRV_E2E_HOLD_NEXT");
  }

  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    if (hold_next_ > 0 && ++next_calls_ == hold_next_) Hold();
    return FaultInjectingDatabaseLibrary::NextRecord(index_file_number, buffer);
  }

  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    if (block_rewrite_ > 0 && ++rewrites_ == block_rewrite_) {
      SetEvent(CreateEventA(nullptr, TRUE, FALSE, kRewriteBlockedEvent));
      Sleep(INFINITE);
    }
    return FaultInjectingDatabaseLibrary::RewriteRecord(data_file_number, buffer);
  }

 private:
  int block_rewrite_ = 0;
  int rewrites_ = 0;
  int hold_next_ = 0;
  int next_calls_ = 0;
};

}  // namespace

DatabaseLibrary& StandinDatabaseLibrary() {
  static FaultyLibrary library;
  return library;
}

}  // namespace qrv
