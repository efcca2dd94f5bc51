// The library of a ctreestd.dll for the end-to-end tests: the stand-in's engine, except that
// the Nth call in the process of the next-record entry fails with an I/O error (N from the
// environment variable QRV_E2E_FAIL_NEXT), or of the rewrite entry, which then writes nothing
// (N from QRV_E2E_FAIL_REWRITE); unset or 0: never. It lets a test see what the utility does
// when a read or a rewrite fails in the middle of a walk.
#include <cstdlib>

#include "isam/engine_library.h"
#include "isam/isam_error.h"
#include "isam/standin/standin_library.h"
#include "platform/testing/fault_injecting_database_library.h"

namespace qrv {
namespace {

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

}  // namespace

DatabaseLibrary& StandinDatabaseLibrary() {
  return FaultyLibrary();
}

}  // namespace qrv
