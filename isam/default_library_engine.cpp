// Links the engine in as the program's database library (native programs, and Windows test
// programs that want the engine directly).
#include "isam/engine_library.h"
#include "platform/database_library.h"

namespace qrv {

template <>
DatabaseLibrary& Installed<DatabaseLibrary>::Default() {
  return EngineDatabaseLibrary();
}

}  // namespace qrv
