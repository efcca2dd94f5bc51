// The library behind the stand-in ctreestd.dll's entries: our engine in the stand-in itself,
// a fault-injecting wrapper around it in the end-to-end tests' faulty build. Each build
// links exactly one definition.
#pragma once

#include "platform/database_library.h"

namespace qrv {

DatabaseLibrary& StandinDatabaseLibrary();

}  // namespace qrv
