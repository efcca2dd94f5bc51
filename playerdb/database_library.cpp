// The database library in use: the linked binding unless a test or tool installed another.
#include "playerdb/database_library.h"

namespace qrv {
namespace {
DatabaseLibrary* installed = nullptr;
}  // namespace

DatabaseLibrary& CurrentDatabaseLibrary() {
  return installed != nullptr ? *installed : DefaultDatabaseLibrary();
}

DatabaseLibrary* UseDatabaseLibrary(DatabaseLibrary* library) {
  DatabaseLibrary* previous = installed;
  installed = library;
  return previous;
}

}  // namespace qrv
