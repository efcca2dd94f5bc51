// A ctreestd.dll for the end-to-end tests: the stand-in's engine behind the seven entries,
// except that the Nth call of the next-record entry in the process fails with an I/O error,
// N taken from the environment variable QRV_E2E_FAIL_NEXT (unset or 0: never). It lets a test
// see what the utility does when a read fails in the middle of a walk.
#include <cstdint>
#include <cstdlib>

#include "isam/isam_file.h"
#include "playerdb/database_library.h"
#include "playerdb/file_definition.h"

namespace {

long FailingCall() {
  static const long failing = [] {
    const char* text = std::getenv("QRV_E2E_FAIL_NEXT");
    return text == nullptr ? 0L : std::strtol(text, nullptr, 10);
  }();
  return failing;
}

long next_calls = 0;

}  // namespace

extern "C" {

std::int16_t QRV_LIBRARY_ENTRY LibraryStart(std::int16_t index_buffers, std::int16_t files,
                                            std::int16_t node_sectors, std::int16_t data_buffers,
                                            std::uint16_t profile, const char* user,
                                            const char* password, const char* server) {
  return qrv::EngineDatabaseLibrary().Start(index_buffers, files, node_sectors, data_buffers,
                                            profile, user, password, server);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryEnd() {
  return qrv::EngineDatabaseLibrary().End();
}

std::int16_t QRV_LIBRARY_ENTRY LibraryOpenFile(qrv::FileDefinition* definition) {
  return qrv::EngineDatabaseLibrary().OpenFile(*definition);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryCloseFile(qrv::FileDefinition* definition) {
  return qrv::EngineDatabaseLibrary().CloseFile(*definition);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryFirstRecord(std::int16_t index_file_number, void* buffer) {
  return qrv::EngineDatabaseLibrary().FirstRecord(index_file_number, buffer);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryNextRecord(std::int16_t index_file_number, void* buffer) {
  if (++next_calls == FailingCall()) return qrv::kIsamIoError;
  return qrv::EngineDatabaseLibrary().NextRecord(index_file_number, buffer);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryRewriteRecord(std::int16_t data_file_number, void* buffer) {
  return qrv::EngineDatabaseLibrary().RewriteRecord(data_file_number, buffer);
}

}  // extern "C"
