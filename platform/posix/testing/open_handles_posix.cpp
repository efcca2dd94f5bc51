// The process's open handles on POSIX: its file descriptors.
#include <filesystem>
#include <system_error>

#include "platform/testing/open_handles.h"

namespace qrv::testing {

long OpenHandleCount() {
  // Each entry of /proc/self/fd is one open descriptor; the listing's own counts the same in
  // every call.
  std::error_code error;
  long count = 0;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end;
       !error && entry != end; entry.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

}  // namespace qrv::testing
