// Another library of the engine, over a file layer of the test's own, for tests that watch or
// fail the engine's file calls through the library's entries.
#pragma once

#include <memory>

#include "isam/engine_library_class.h"
#include "platform/database_library.h"
#include "platform/file_layer.h"

namespace qrv::testing {

// A library of the engine over `files` (which must outlive it).
inline std::unique_ptr<DatabaseLibrary> NewEngineDatabaseLibrary(FileLayer& files) {
  return std::make_unique<EngineLibrary>(files);
}

}  // namespace qrv::testing
