// The file layer on POSIX: pread/pwrite, fsync of files and folders, mmap, and non-blocking
// flock locks standing in for share modes (shared for kReadShared, exclusive otherwise).
// Paths have '\' mapped to '/'.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/windows_path.h"
#include "platform/file_layer.h"
#include "platform/platform_path.h"

namespace qrv {
namespace {

// Implements FileLayer on plain descriptors, which travel inside FileHandle. The three calls that
// open a file go through OpenPlainFile and then LockOrClose, so a caller gets a handle only for a
// regular file whose lock is held; on failure the descriptor is closed and the handle stays
// kNoFileHandle. Reads and writes pass their own offset, so calls on one handle share no file
// position. Errors come from errno, which has to be turned into a result before any further call,
// close included, can overwrite it.
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kNewFolderMode = 0755;

int Fd(FileHandle handle) {
  return static_cast<int>(handle);
}

// The one mapping of errno to the layer's results.
FileResult FromErrno() {
  // ENOTDIR counts as not found because a path that runs through a file names nothing. EWOULDBLOCK
  // is what flock sets when LOCK_NB meets a conflicting lock.
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return FileResult::kNotFound;
    case EEXIST:
      return FileResult::kExists;
    case EWOULDBLOCK:
      return FileResult::kLocked;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileResult::kDenied;
    case ENOSPC:
    case EDQUOT:
      return FileResult::kNoSpace;
    default:
      return FileResult::kFailed;
  }
}

// The lock rule: readers that share take a shared lock, every other open an exclusive one.
bool IsExclusive(FileAccess access) {
  return access != FileAccess::kReadShared;
}

// Takes the lock on a freshly opened descriptor without waiting; closes the descriptor when
// the lock is held elsewhere or cannot be taken.
FileResult LockOrClose(int fd, bool exclusive, FileHandle* handle) {
  // A signal can interrupt flock even with LOCK_NB, so EINTR tries again instead of failing the
  // open.
  while (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const FileResult result = FromErrno();
    close(fd);
    // Callers see only kLocked or kFailed from a lock that was refused, whatever else errno would
    // map to.
    return result == FileResult::kLocked ? result : FileResult::kFailed;
  }
  *handle = fd;
  return FileResult::kOk;
}

// A descriptor of a plain file, or -1 with the result in *result. Opened without blocking, so
// that a pipe under the name cannot stall the open; only plain files count, as on Windows.
int OpenPlainFile(const std::string& native, int flags, FileResult* result) {
  // The mode matters only when O_CREAT makes the file, and the process's umask still takes bits
  // off it.
  const int fd = open(native.c_str(), flags | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
  if (fd < 0) {
    *result = FromErrno();
    return -1;
  }
  struct stat st;
  const int status = fcntl(fd, F_GETFL);
  // The type is checked on the open descriptor, not on the path, so the answer is about the very
  // file that was opened. O_NONBLOCK served only the open and is cleared here, with the other
  // status flags kept. A folder opened read-only gets this far and ends as kFailed.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    *result = FileResult::kFailed;
    return -1;
  }
  return fd;
}

class PosixFileLayer final : public FileLayer {
 public:
  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    *handle = kNoFileHandle;
    // Decides only the open flags; the lock is chosen apart by IsExclusive, so an access other
    // than these two opens read-only yet locks exclusively.
    const bool writes = access == FileAccess::kReadWriteExclusive;
    FileResult result = FileResult::kOk;
    const int fd = OpenPlainFile(PlatformPath(path), writes ? O_RDWR : O_RDONLY, &result);
    if (fd < 0) return result;
    return LockOrClose(fd, IsExclusive(access), handle);
  }

  FileResult CreateNew(const char* path, FileHandle* handle) override {
    *handle = kNoFileHandle;
    FileResult result = FileResult::kOk;
    // O_EXCL makes the check and the creation one step: an existing file gives EEXIST, thus
    // kExists, before any lock is tried.
    const int fd = OpenPlainFile(PlatformPath(path), O_RDWR | O_CREAT | O_EXCL, &result);
    if (fd < 0) return result;
    return LockOrClose(fd, true, handle);
  }

  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    *handle = kNoFileHandle;
    FileResult result = FileResult::kOk;
    // O_TRUNC is left out on purpose: it would empty the file at the open, before the lock shows
    // whether another holder is using it. The cut follows once the lock is held.
    const int fd = OpenPlainFile(PlatformPath(path), O_RDWR | O_CREAT, &result);
    if (fd < 0) return result;
    result = LockOrClose(fd, true, handle);
    if (result != FileResult::kOk) return result;
    if (ftruncate(fd, 0) != 0) {
      result = FromErrno();
      close(fd);
      *handle = kNoFileHandle;
      return result;
    }
    return FileResult::kOk;
  }

  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
      const ssize_t n = pread(Fd(handle), bytes, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      // Zero means the end of the file came before `size` bytes did. Asking for 100 bytes at
      // offset 950 of a 1000-byte file reads 50, then gets 0 and fails, with the first 50 bytes
      // already in the buffer.
      if (n <= 0) return FileResult::kFailed;
      bytes += n, offset += static_cast<std::uint64_t>(n), size -= static_cast<std::size_t>(n);
    }
    return FileResult::kOk;
  }

  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
      const ssize_t n = pwrite(Fd(handle), bytes, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      // A disk that fills up may first accept part of the bytes; the next round then fails with
      // ENOSPC, so kNoSpace can leave a partial write behind.
      if (n < 0) return FromErrno();
      // No progress and no errno to map; going round again could loop forever.
      if (n == 0) return FileResult::kFailed;
      bytes += n, offset += static_cast<std::uint64_t>(n), size -= static_cast<std::size_t>(n);
    }
    return FileResult::kOk;
  }

  FileResult Sync(FileHandle handle) override {
    return fsync(Fd(handle)) == 0 ? FileResult::kOk : FromErrno();
  }

  FileResult SyncFolderOf(const char* path) override {
    // A name without a folder lies in the working folder.
    const std::string folder = HoldingFolder(PlatformPath(path));
    // A read-only descriptor is enough for fsync, and a folder cannot be opened for writing.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FromErrno();
    const bool synced = fsync(fd) == 0;
    const FileResult result = synced ? FileResult::kOk : FromErrno();
    close(fd);
    return result;
  }

  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    struct stat st;
    if (fstat(Fd(handle), &st) != 0) return FromErrno();
    *size = static_cast<std::uint64_t>(st.st_size);
    return FileResult::kOk;
  }

  FileResult Truncate(FileHandle handle, std::uint64_t size) override {
    // A size beyond the present end lengthens the file with zero bytes.
    return ftruncate(Fd(handle), static_cast<off_t>(size)) == 0 ? FileResult::kOk : FromErrno();
  }

  FileResult Map(FileHandle handle, std::uint64_t offset, std::size_t size,
                 const std::uint8_t** view) override {
    // The offset must be a multiple of the page size and the size above zero, or mmap fails. The
    // view stays valid after the handle is closed, until Unmap.
    void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, Fd(handle),
                   static_cast<off_t>(offset));
    if (p == MAP_FAILED) return FileResult::kFailed;
    *view = static_cast<const std::uint8_t*>(p);
    return FileResult::kOk;
  }

  FileResult Unmap(const std::uint8_t* view, std::size_t size) override {
    // `size` should be the one given to Map: a smaller one can leave the later pages mapped.
    return munmap(const_cast<std::uint8_t*>(view), size) == 0 ? FileResult::kOk
                                                              : FileResult::kFailed;
  }

  FileResult Close(FileHandle handle) override {
    return close(Fd(handle)) == 0 ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult Remove(const char* path) override {
    return unlink(PlatformPath(path).c_str()) == 0 ? FileResult::kOk : FromErrno();
  }

  FileResult Rename(const char* from, const char* to) override {
    // An existing file at `to` is replaced in one step, so its name never goes missing in between.
    return rename(PlatformPath(from).c_str(), PlatformPath(to).c_str()) == 0 ? FileResult::kOk
                                                                             : FromErrno();
  }

  FileResult Probe(const char* path, std::uint64_t* size) override {
    struct stat st;
    if (stat(PlatformPath(path).c_str(), &st) != 0) return FromErrno();
    // A folder or device under the name counts as no file at all.
    if (!S_ISREG(st.st_mode)) return FileResult::kNotFound;
    *size = static_cast<std::uint64_t>(st.st_size);
    return FileResult::kOk;
  }

  FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) override {
    entries->clear();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(PlatformPath(folder).c_str()), closedir);
    if (dir == nullptr) return FromErrno();
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call. The fstatat in the loop may set it too, for instance on a
    // dangling link, which is skipped.
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      struct stat st;
      // The entry's own kind, following a link as an open of it would.
      if (name != "." && name != ".." && fstatat(dirfd(dir.get()), name.c_str(), &st, 0) == 0 &&
          (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        entries->push_back({name, S_ISDIR(st.st_mode)});
      }
      errno = 0;
    }
    return errno == 0 ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult MakeFolder(const char* path) override {
    return mkdir(PlatformPath(path).c_str(), kNewFolderMode) == 0 ? FileResult::kOk : FromErrno();
  }

  FileResult RemoveFolder(const char* path) override {
    return rmdir(PlatformPath(path).c_str()) == 0 ? FileResult::kOk : FromErrno();
  }

  FileResult FullPath(const char* path, std::string* full) override {
    // Given a null buffer, realpath allocates the result with malloc, hence std::free as the
    // deleter. It fails when the path does not exist.
    std::unique_ptr<char, void (*)(void*)> resolved(realpath(PlatformPath(path).c_str(), nullptr),
                                                    std::free);
    if (resolved == nullptr) return FromErrno();
    *full = resolved.get();
    return FileResult::kOk;
  }
};

}  // namespace

FileLayer& PlatformFileLayer() {
  // Built at the first call and shared by all callers; it has no fields, so they share no state
  // through it.
  static PosixFileLayer layer;
  return layer;
}

}  // namespace qrv
