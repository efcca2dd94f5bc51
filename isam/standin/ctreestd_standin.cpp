// The stand-in ctreestd.dll: StandinDatabaseLibrary() (our keyed-file engine) behind the
// library's seven entries.
// QRV_LIBRARY_ENTRY names the entries' calling convention; each build exports them by
// ordinal only. Integers arrive as 16-bit values in 4-byte slots, the definition and the
// record buffers as pointers, and each entry returns the engine's 16-bit code.
#include <cstdint>

#include "isam/standin/standin_library.h"
#include "platform/file_definition.h"

extern "C" {

std::int16_t QRV_LIBRARY_ENTRY LibraryStart(std::int16_t index_buffers, std::int16_t files,
                                            std::int16_t node_sectors, std::int16_t data_buffers,
                                            std::uint16_t profile, const char* user,
                                            const char* password, const char* server) {
  return qrv::StandinDatabaseLibrary().Start(index_buffers, files, node_sectors, data_buffers,
                                             profile, user, password, server);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryEnd() {
  return qrv::StandinDatabaseLibrary().End();
}

std::int16_t QRV_LIBRARY_ENTRY LibraryOpenFile(qrv::FileDefinition* definition) {
  return qrv::StandinDatabaseLibrary().OpenFile(*definition);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryCloseFile(qrv::FileDefinition* definition) {
  return qrv::StandinDatabaseLibrary().CloseFile(*definition);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryFirstRecord(std::int16_t index_file_number, void* buffer) {
  return qrv::StandinDatabaseLibrary().FirstRecord(index_file_number, buffer);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryNextRecord(std::int16_t index_file_number, void* buffer) {
  return qrv::StandinDatabaseLibrary().NextRecord(index_file_number, buffer);
}

std::int16_t QRV_LIBRARY_ENTRY LibraryRewriteRecord(std::int16_t data_file_number, void* buffer) {
  return qrv::StandinDatabaseLibrary().RewriteRecord(data_file_number, buffer);
}

}  // extern "C"
