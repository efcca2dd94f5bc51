// The engine's only way to the operating system: a thin file layer with one implementation
// per platform (platform/posix/isam_files_posix.cpp, platform/win32/isam_files_win32.cpp)
// and a fault-injecting wrapper for tests (platform/testing/faulty_file_layer.h).
//
// Paths are given as the database library takes them (a base path with an extension added);
// the POSIX layer maps '\' to '/', drive letters get no meaning there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrv {

// An open file of the layer; kNoFileHandle is none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFileHandle = -1;

// The outcome of one layer call.
enum class FileResult {
  kOk,        // done, completely
  kNotFound,  // the file does not exist
  kExists,    // CreateNew: the file exists already
  kLocked,    // another process or handle holds the file in a conflicting mode; never waits
  kFailed,    // any other failure (short read or write included); nothing more is known
};

// How an existing file is opened, and with whom it is shared. A conflicting open is refused
// at once with kLocked: POSIX takes non-blocking advisory locks (flock, so two handles of one
// process conflict too); Win32 uses share modes, so other programs are kept out as well.
enum class FileAccess {
  kReadShared,          // read only; shares with other kReadShared opens only
  kReadWriteExclusive,  // read and write; shares with nobody
};

class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // Opens the existing file `path`. kOk: *handle is open and locked as `access` says.
  // kNotFound, kLocked or kFailed: *handle is kNoFileHandle and nothing was changed.
  virtual FileResult Open(const char* path, FileAccess access, FileHandle* handle) = 0;

  // Creates the file `path`, empty, open for reading and writing, shared with nobody.
  // kExists when it exists already (it is left alone).
  virtual FileResult CreateNew(const char* path, FileHandle* handle) = 0;

  // Creates or empties `path` and opens it for reading and writing, shared with nobody.
  virtual FileResult CreateOrTruncate(const char* path, FileHandle* handle) = 0;

  // Reads exactly `size` bytes at `offset` into `buffer`; fewer bytes is kFailed.
  virtual FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                            std::size_t size) = 0;

  // Writes exactly `size` bytes at `offset`; a partial write is kFailed.
  virtual FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                             std::size_t size) = 0;

  // Makes every byte written so far durable on the storage device.
  virtual FileResult Sync(FileHandle handle) = 0;

  // Makes the folder entry of `path` (its creation or renaming) durable on the storage device.
  virtual FileResult SyncFolderOf(const char* path) = 0;

  // Stores the file's length in *size.
  virtual FileResult Size(FileHandle handle, std::uint64_t* size) = 0;

  // Cuts or extends the file to `size` bytes.
  virtual FileResult Truncate(FileHandle handle, std::uint64_t size) = 0;

  // Maps `size` (> 0) bytes at `offset` for reading; offset is a multiple of kMapAlignment and
  // the range lies inside the file. The view stays valid until Unmap, also after Close.
  virtual FileResult Map(FileHandle handle, std::uint64_t offset, std::size_t size,
                         const std::uint8_t** view) = 0;

  // Ends a view that Map gave, with the same size.
  virtual FileResult Unmap(const std::uint8_t* view, std::size_t size) = 0;

  // Closes the handle and drops its lock. The handle is gone afterwards even on kFailed.
  virtual FileResult Close(FileHandle handle) = 0;

  // Removes the file `path`: kOk, kNotFound, or kFailed.
  virtual FileResult Remove(const char* path) = 0;

  // Renames `from` to `to`, replacing `to` if it exists.
  virtual FileResult Rename(const char* from, const char* to) = 0;

  // Tells whether `path` exists (kOk) or not (kNotFound), and stores its length in *size.
  virtual FileResult Probe(const char* path, std::uint64_t* size) = 0;
};

// Views start at multiples of this: a POSIX page and the Win32 allocation granularity both
// divide it.
inline constexpr std::uint64_t kMapAlignment = 1 << 16;

// The platform's file layer, one per process.
FileLayer& PlatformFileLayer();

}  // namespace qrv
