// A ctreestd.dll for the end-to-end tests: the stand-in's engine behind the seven entries,
// except that the Nth call in the process of the next-record entry fails with an I/O error
// (N from the environment variable QRV_E2E_FAIL_NEXT), or of the rewrite entry, which then
// writes nothing (N from QRV_E2E_FAIL_REWRITE); unset or 0: never. It lets a test see what
// the utility does when a read or a rewrite fails in the middle of a walk.
#include <cstdint>
#include <cstdlib>

#include "isam/isam_file.h"
#include "playerdb/database_library.h"
#include "playerdb/file_definition.h"

namespace {

long FromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? 0L : std::strtol(text, nullptr, 10);
}

const long failing_next = FromEnvironment("QRV_E2E_FAIL_NEXT");
const long failing_rewrite = FromEnvironment("QRV_E2E_FAIL_REWRITE");
long next_calls = 0;
long rewrite_calls = 0;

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
  if (++next_calls == failing_next) return qrv::kIsamIoError;
  return qrv::EngineDatabaseLibrary().NextRecord(index_file_number, buffer);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryRewriteRecord(std::int16_t data_file_number, void* buffer) {
  if (++rewrite_calls == failing_rewrite) return qrv::kIsamIoError;
  return qrv::EngineDatabaseLibrary().RewriteRecord(data_file_number, buffer);
}

}  // extern "C"
