// The file system in use for reading version files, replaceable by tests.
#include "platform/unshared_file.h"

namespace qrv {
namespace {

UnsharedFileSystem* installed_files = nullptr;

}  // namespace

UnsharedFileSystem& CurrentUnsharedFileSystem() {
  return installed_files != nullptr ? *installed_files : DefaultUnsharedFileSystem();
}

UnsharedFileSystem* UseUnsharedFileSystem(UnsharedFileSystem* files) {
  UnsharedFileSystem* before = installed_files;
  installed_files = files;
  return before;
}

}  // namespace qrv
