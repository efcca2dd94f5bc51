// The folder-backup seam on POSIX: open/read/write and fsync of each new file and of its
// folder; the sharing rules of the engine's file layer through its flock advisory locks.
// Paths have '\' mapped to '/'.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_backup.h"
#include "platform/platform_path.h"

namespace qrv {
namespace {

// The size of one read and write of a copy: large enough that the calls cost nothing next to
// the bytes they move (bench/backup_ratio.sh).
constexpr std::size_t kCopyBufferSize = 1 << 20;
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kNewFolderMode = 0755;

BackupResult FromErrno() {
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return BackupResult::kNotFound;
    case EEXIST:
      return BackupResult::kExists;
    case EWOULDBLOCK:
      return BackupResult::kInUse;
    default:
      return BackupResult::kFailed;
  }
}

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when the close reported an error (a write that was lost).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// Takes the advisory lock without waiting; false with errno set when it is held elsewhere.
bool Lock(int fd, int operation) {
  while (flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The folder that holds `native_path`.
std::string FolderOf(const std::string& native_path) {
  const std::size_t slash = native_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native_path.substr(0, slash);
}

// Makes the entries of the folder `native_folder` (a file made, renamed or removed in it)
// durable.
bool SyncFolder(const std::string& native_folder) {
  Descriptor folder(open(native_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.valid() && fsync(folder.get()) == 0;
}

// A new file's bytes and entry made durable, then the file closed.
BackupResult FinishNewFile(Descriptor& file, const std::string& native_path) {
  if (fsync(file.get()) != 0 || !file.Close()) return BackupResult::kFailed;
  return SyncFolder(FolderOf(native_path)) ? BackupResult::kOk : BackupResult::kFailed;
}

// The entries of `folder` whose type `wanted` accepts.
template <typename Wanted>
BackupResult List(const std::string& folder, std::vector<std::string>* names, Wanted wanted) {
  names->clear();
  const std::string native = PlatformPath(folder);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(native.c_str()), closedir);
  if (dir == nullptr) return FromErrno();
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat st;
    // The entry's own type, following a link as an open of it would.
    if (name != "." && name != ".." && fstatat(dirfd(dir.get()), name.c_str(), &st, 0) == 0 &&
        wanted(st.st_mode)) {
      names->push_back(name);
    }
    errno = 0;
  }
  return errno == 0 ? BackupResult::kOk : BackupResult::kFailed;
}

class PosixFolderBackup final : public FolderBackup {
 public:
  BackupResult ListFiles(const std::string& folder, std::vector<std::string>* names) override {
    return List(folder, names, [](mode_t mode) { return S_ISREG(mode); });
  }

  BackupResult ListFolders(const std::string& folder, std::vector<std::string>* names) override {
    return List(folder, names, [](mode_t mode) { return S_ISDIR(mode); });
  }

  BackupResult MakeFolder(const std::string& path) override {
    const std::string native = PlatformPath(path);
    if (mkdir(native.c_str(), kNewFolderMode) != 0) return FromErrno();
    return SyncFolder(FolderOf(native)) ? BackupResult::kOk : BackupResult::kFailed;
  }

  BackupResult CopyFile(const std::string& from, const std::string& to) override {
    Descriptor source(open(PlatformPath(from).c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid()) return FromErrno();
    // A shared lock, as a reader of the engine takes: refused while a writer holds the file.
    if (!Lock(source.get(), LOCK_SH)) return FromErrno();
    const std::string native_to = PlatformPath(to);
    Descriptor copy(open(native_to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (!copy.valid()) return FromErrno();
    posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
    for (;;) {
      const ssize_t n = read(source.get(), buffer.get(), kCopyBufferSize);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return BackupResult::kFailed;
      if (n == 0) break;
      if (!WriteAll(copy.get(), buffer.get(), static_cast<std::size_t>(n))) {
        return BackupResult::kFailed;
      }
    }
    return FinishNewFile(copy, native_to);
  }

  BackupResult WriteNewFile(const std::string& path, const std::string& bytes) override {
    const std::string native = PlatformPath(path);
    Descriptor file(open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (!file.valid()) return FromErrno();
    if (!WriteAll(file.get(), bytes.data(), bytes.size())) return BackupResult::kFailed;
    return FinishNewFile(file, native);
  }

  BackupResult ReplaceFile(const std::string& from, const std::string& to) override {
    const std::string native_to = PlatformPath(to);
    if (rename(PlatformPath(from).c_str(), native_to.c_str()) != 0) return FromErrno();
    return SyncFolder(FolderOf(native_to)) ? BackupResult::kOk : BackupResult::kFailed;
  }

  BackupResult ProbeUnused(const std::string& path) override {
    Descriptor file(open(PlatformPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return FromErrno();
    return Lock(file.get(), LOCK_EX) ? BackupResult::kOk : FromErrno();
  }

  BackupResult RemoveFile(const std::string& path) override {
    const std::string native = PlatformPath(path);
    if (unlink(native.c_str()) != 0) return FromErrno();
    return SyncFolder(FolderOf(native)) ? BackupResult::kOk : BackupResult::kFailed;
  }

  BackupResult RemoveFolder(const std::string& path) override {
    return rmdir(PlatformPath(path).c_str()) == 0 ? BackupResult::kOk : FromErrno();
  }

  LocalTime Now() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  BackupResult HoldNamedMutex(const std::string&) override { return BackupResult::kOk; }
};

}  // namespace

template <>
FolderBackup& Installed<FolderBackup>::Default() {
  static PosixFolderBackup backup;
  return backup;
}

}  // namespace qrv
