// The stand-in ctreestd.dll's library: our keyed-file engine, unchanged.
#include "isam/standin/standin_library.h"

#include "isam/engine_library.h"

namespace qrv {

DatabaseLibrary& StandinDatabaseLibrary() {
  return EngineDatabaseLibrary();
}

}  // namespace qrv
