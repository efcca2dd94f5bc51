// Links the engine in as the program's database library (native programs, and Windows test
// programs that want the engine directly).
#include "playerdb/database_library.h"

namespace qrv {

DatabaseLibrary& DefaultDatabaseLibrary() {
  return EngineDatabaseLibrary();
}

}  // namespace qrv
