// The library of a ctreestd.dll for the end-to-end tests: the stand-in's engine, except that
// the Nth call in the process of the next-record entry fails with an I/O error (N from the
// environment variable QRV_E2E_FAIL_NEXT), or of the rewrite entry, which then writes nothing
// (N from QRV_E2E_FAIL_REWRITE), or the Nth rewrite never returns: the rewrites before it are
// done, the named event kRewriteBlockedEvent is set and the call waits for good, so that a
// test can end the process in the middle of the applying pass (N from QRV_E2E_BLOCK_REWRITE).
// Unset or 0: never. It lets a test see what the utility does when a read or a rewrite fails
// in the middle of a walk, and what a player is left with when the program is killed there.
#include <windows.h>

#include <cstdlib>

#include "isam/engine_library.h"
#include "isam/isam_error.h"
#include "isam/standin/standin_library.h"
#include "platform/testing/fault_injecting_database_library.h"

namespace qrv {
namespace {

constexpr char kRewriteBlockedEvent[] = "qrv-e2e-rewrite-blocked";

int FromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0 : std::atoi(text);
}

class FaultyLibrary final : public testing::FaultInjectingDatabaseLibrary {
 public:
  FaultyLibrary() : FaultInjectingDatabaseLibrary(EngineDatabaseLibrary()) {
    if (const int n = FromEnvironment("QRV_E2E_FAIL_NEXT"); n > 0) {
      FailCall(testing::LibraryEntry::kNextRecord, n, kIsamIoError);
    } else if (const int m = FromEnvironment("QRV_E2E_FAIL_REWRITE"); m > 0) {
      FailCall(testing::LibraryEntry::kRewriteRecord, m, kIsamIoError);
    }
    block_rewrite_ = FromEnvironment("QRV_E2E_BLOCK_REWRITE");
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
};

}  // namespace

DatabaseLibrary& StandinDatabaseLibrary() {
  static FaultyLibrary library;
  return library;
}

}  // namespace qrv
