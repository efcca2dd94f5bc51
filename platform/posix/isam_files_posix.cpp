// The engine's file layer on POSIX: pread/pwrite, fsync, mmap, and non-blocking flock locks
// (shared for readers, exclusive otherwise). Paths have '\' mapped to '/'.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_layer.h"
#include "platform/platform_path.h"

namespace qrv {
namespace {

int Fd(FileHandle handle) {
  return static_cast<int>(handle);
}

// Takes the lock on a freshly opened descriptor; closes it when the lock is held elsewhere.
FileResult LockOrClose(int fd, bool exclusive, FileHandle* handle) {
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting; a signal
  // that interrupts the call only repeats it.
  while (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Read before close, which may overwrite errno.
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? FileResult::kLocked : FileResult::kFailed;
  }
  *handle = fd;
  return FileResult::kOk;
}

// Keeps no state of its own: a handle is the descriptor itself, and the flock lock belongs to that
// open file, so the lock lasts until the handle is closed.
class PosixFileLayer final : public FileLayer {
 public:
  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    *handle = kNoFileHandle;
    const bool exclusive = access == FileAccess::kReadWriteExclusive;
    // O_CLOEXEC keeps the descriptor out of programs started by exec; an inherited copy would keep
    // the lock alive after Close here.
    const int fd = open(PlatformPath(path).c_str(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // ENOTDIR means that a folder in the path is really a plain file, so nothing can exist below
    // it.
    if (fd < 0)
      return errno == ENOENT || errno == ENOTDIR ? FileResult::kNotFound : FileResult::kFailed;
    return LockOrClose(fd, exclusive, handle);
  }

  FileResult CreateNew(const char* path, FileHandle* handle) override {
    *handle = kNoFileHandle;
    // O_EXCL makes the check and the creation one step: an existing file gives EEXIST and is left
    // untouched.
    const int fd = open(PlatformPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? FileResult::kExists : FileResult::kFailed;
    return LockOrClose(fd, true, handle);
  }

  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    *handle = kNoFileHandle;
    // O_TRUNC is left out on purpose: it would empty the file before the lock is taken, even while
    // another holder is using it. The cut waits until the lock is ours.
    const int fd = open(PlatformPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return FileResult::kFailed;
    const FileResult locked = LockOrClose(fd, true, handle);
    if (locked != FileResult::kOk) return locked;
    // By now LockOrClose has stored the descriptor in *handle, so a failed cut must both close it
    // and reset the handle, or the caller would keep a closed descriptor.
    if (ftruncate(fd, 0) != 0) {
      close(fd);
      *handle = kNoFileHandle;
      return FileResult::kFailed;
    }
    return FileResult::kOk;
  }

  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    auto* bytes = static_cast<char*>(buffer);
    // pread may deliver less than asked, so the loop goes on behind what has arrived: of 4096
    // bytes at offset 8192, a first read of 1000 leaves 3096 at 9192. A size of 0 succeeds without
    // a call.
    while (size > 0) {
      const ssize_t n = pread(Fd(handle), bytes, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      // Zero means end of file: a range that runs past the end fails as a whole, though the buffer
      // may already be partly filled.
      if (n <= 0) return FileResult::kFailed;
      bytes += n, offset += static_cast<std::uint64_t>(n), size -= static_cast<std::size_t>(n);
    }
    return FileResult::kOk;
  }

  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
      // Short writes continue as in ReadAt. A range beyond the end makes the file grow, and after
      // a failure the first part may already be written.
      const ssize_t n = pwrite(Fd(handle), bytes, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return FileResult::kFailed;
      bytes += n, offset += static_cast<std::uint64_t>(n), size -= static_cast<std::size_t>(n);
    }
    return FileResult::kOk;
  }

  FileResult Sync(FileHandle handle) override {
    return fsync(Fd(handle)) == 0 ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult SyncFolderOf(const char* path) override {
    std::string folder = PlatformPath(path);
    const std::size_t slash = folder.rfind('/');
    // A created or renamed entry is durable only once its folder is synced. "data/x" gives "data",
    // "/x" gives "/", and a bare "x" gives ".".
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FileResult::kFailed;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    struct stat st;
    if (fstat(Fd(handle), &st) != 0) return FileResult::kFailed;
    *size = static_cast<std::uint64_t>(st.st_size);
    return FileResult::kOk;
  }

  FileResult Truncate(FileHandle handle, std::uint64_t size) override {
    return ftruncate(Fd(handle), static_cast<off_t>(size)) == 0 ? FileResult::kOk
                                                                : FileResult::kFailed;
  }

  FileResult Map(FileHandle handle, std::uint64_t offset, std::size_t size,
                 const std::uint8_t** view) override {
    // The offset must be a multiple of the page size, and a size of 0 fails. MAP_POPULATE reads
    // the pages in ahead of use. The view stays valid after the handle is closed, until Unmap.
    void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, Fd(handle),
                   static_cast<off_t>(offset));
    if (p == MAP_FAILED) return FileResult::kFailed;
    *view = static_cast<const std::uint8_t*>(p);
    return FileResult::kOk;
  }

  FileResult Unmap(const std::uint8_t* view, std::size_t size) override {
    return munmap(const_cast<std::uint8_t*>(view), size) == 0 ? FileResult::kOk
                                                              : FileResult::kFailed;
  }

  FileResult Close(FileHandle handle) override {
    return close(Fd(handle)) == 0 ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult Remove(const char* path) override {
    // Only the name goes; descriptors already open on the file keep working.
    if (unlink(PlatformPath(path).c_str()) == 0) return FileResult::kOk;
    return errno == ENOENT ? FileResult::kNotFound : FileResult::kFailed;
  }

  FileResult Rename(const char* from, const char* to) override {
    // An existing file at `to` is replaced in one step, so the name refers to either the old file
    // or the new one.
    return rename(PlatformPath(from).c_str(), PlatformPath(to).c_str()) == 0 ? FileResult::kOk
                                                                             : FileResult::kFailed;
  }

  FileResult Probe(const char* path, std::uint64_t* size) override {
    struct stat st;
    // Asks by path, without opening or locking, so it also works while another holder has the file
    // exclusively.
    if (stat(PlatformPath(path).c_str(), &st) != 0) {
      return errno == ENOENT || errno == ENOTDIR ? FileResult::kNotFound : FileResult::kFailed;
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    return FileResult::kOk;
  }
};

}  // namespace

FileLayer& PlatformFileLayer() {
  static PosixFileLayer layer;
  return layer;
}

}  // namespace qrv
