// Version files where there are no share modes: a plain read-only open. Backslashes in the
// path become slashes, so settings written with Windows paths work here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform_path.h"
#include "platform/unshared_file.h"

namespace qrv {
namespace {

class PosixFile final : public UnsharedFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override {
    if (count < 0) return -1;
    auto* bytes = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
      const ssize_t got = ::read(fd_, bytes + done, static_cast<size_t>(count - done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  std::int64_t Length() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
  }

  std::int64_t Seek(std::int64_t offset) override {
    if (offset < 0) return -1;
    const off_t reached = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
    return reached < 0 ? -1 : static_cast<std::int64_t>(reached);
  }

 private:
  int fd_;
};

class PosixFileSystem final : public UnsharedFileSystem {
 public:
  std::unique_ptr<UnsharedFile> Open(const std::string& path) override {
    // Non-blocking, so that a FIFO under the name cannot stall the open; only plain files
    // count, as on Windows, where a folder or a device is no version file either.
    const std::string native = PlatformPath(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }
};

}  // namespace

template <>
UnsharedFileSystem& Installed<UnsharedFileSystem>::Default() {
  static PosixFileSystem files;
  return files;
}

}  // namespace qrv
