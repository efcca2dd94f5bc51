// The library of a ctreestd.dll for the end-to-end tests: the stand-in's engine, except that
// the Nth call in the process of the next-record entry fails with an I/O error (N from the
// environment variable QRV_E2E_FAIL_NEXT), or of the rewrite entry, which then writes nothing
// (N from QRV_E2E_FAIL_REWRITE); unset or 0: never. It lets a test see what the utility does
// when a read or a rewrite fails in the middle of a walk.
//
// With QRV_E2E_HOLD_NEXT=N the Nth next-record call is held instead: it looks whether the
// calling thread shows the wait cursor, signals the named event kHeldWithWaitCursor or
// kHeldWithOtherCursor accordingly, and goes on only once kRelease is signalled (or after
// kHoldLimitMs), so that the test acts while the utility is known to be in the middle of its
// command.
#include <windows.h>

#include <cstdlib>

#include "isam/engine_library.h"
#include "isam/isam_file.h"
#include "isam/standin/standin_library.h"
#include "platform/testing/fault_injecting_database_library.h"

namespace qrv {
namespace {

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

testing::FaultInjectingDatabaseLibrary& FaultyLibrary() {
  static testing::FaultInjectingDatabaseLibrary library(EngineDatabaseLibrary());
  return library;
}

const bool armed = [] {
  if (const int n = FromEnvironment("QRV_E2E_FAIL_NEXT"); n > 0) {
    FaultyLibrary().FailCall(testing::LibraryEntry::kNextRecord, n, kIsamIoError);
  } else if (const int m = FromEnvironment("QRV_E2E_FAIL_REWRITE"); m > 0) {
    FaultyLibrary().FailCall(testing::LibraryEntry::kRewriteRecord, m, kIsamIoError);
  }
  return true;
}();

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

// The faulty library with the hold of QRV_E2E_HOLD_NEXT in front of its next-record entry.
class HoldingLibrary final : public DatabaseLibrary {
 public:
  explicit HoldingLibrary(DatabaseLibrary& wrapped)
      : wrapped_(wrapped), hold_at_(FromEnvironment("QRV_E2E_HOLD_NEXT")) {}

  std::int16_t Start(std::int16_t index_buffers, std::int16_t files, std::int16_t node_sectors,
                     std::int16_t data_buffers, std::uint16_t profile, const char* user,
                     const char* password, const char* server) override {
    return wrapped_.Start(index_buffers, files, node_sectors, data_buffers, profile, user, password,
                          server);
  }
  std::int16_t End() override { return wrapped_.End(); }
  std::int16_t OpenFile(FileDefinition& definition) override {
    return wrapped_.OpenFile(definition);
  }
  std::int16_t CloseFile(FileDefinition& definition) override {
    return wrapped_.CloseFile(definition);
  }
  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override {
    return wrapped_.FirstRecord(index_file_number, buffer);
  }
  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    if (++next_calls_ == hold_at_) Hold();
    return wrapped_.NextRecord(index_file_number, buffer);
  }
  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    return wrapped_.RewriteRecord(data_file_number, buffer);
  }

 private:
  DatabaseLibrary& wrapped_;
  const int hold_at_;
  int next_calls_ = 0;
};

}  // namespace

DatabaseLibrary& StandinDatabaseLibrary() {
  static HoldingLibrary library(FaultyLibrary());
  return library;
}

}  // namespace qrv
