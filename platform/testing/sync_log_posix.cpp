// The fsync log: __wrap_fsync takes every fsync of a program linked with --wrap=fsync.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/sync_log.h"

extern "C" int __real_fsync(int fd);

namespace qrv::testing {
namespace {

std::mutex log_mutex;
std::vector<SyncedFile>& Log() {
  static std::vector<SyncedFile> log;
  return log;
}

// The path that `fd` was opened by, as the kernel keeps it.
std::string PathOf(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::vector<SyncedFile> SyncLog() {
  const std::lock_guard<std::mutex> lock(log_mutex);
  return Log();
}

void ClearSyncLog() {
  const std::lock_guard<std::mutex> lock(log_mutex);
  Log().clear();
}

}  // namespace qrv::testing

extern "C" int __wrap_fsync(int fd) {
  const int result = __real_fsync(fd);
  if (result == 0) {
    struct stat info;
    const std::uint64_t size = fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    const std::lock_guard<std::mutex> lock(qrv::testing::log_mutex);
    qrv::testing::Log().push_back({qrv::testing::PathOf(fd), size});
  }
  return result;
}
