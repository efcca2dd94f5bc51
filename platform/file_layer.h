// The one way the system reaches the file system: the utility, the engine and the tools open,
// read, write, sync, rename and list files and folders only through a FileLayer. Only the
// readers that open files by themselves stand outside it: the game's database library (behind
// platform/database_library.h) and, on Windows, the settings reader that asks Windows for a
// profile string (platform/win32/private_profile.h). One implementation per
// platform (platform/posix/file_layer_posix.cpp, platform/win32/file_layer_win32.cpp); the
// composite operations over it (a durable copy, a new file, a replace, an in-use probe) are
// portable code in platform/durable_files.h; ScopedFile owns a handle; test doubles in
// platform/testing/.
//
// Paths are Windows-style, as the system writes them (the database library's base paths with
// an extension added, folders joined with '\'); the POSIX layer maps '\' to '/', drive letters
// get no meaning there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/installed.h"

namespace qrv {

// An open file of the layer; kNoFileHandle is none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFileHandle = -1;

// The outcome of one layer call. Never dropped: a failure that goes unseen is a file taken for
// written, synced or closed when it is not. Where a result can change nothing (a clean-up
// after a failure that is reported instead), the caller says so with BestEffort.
// (clang-format 14 takes the attribute for the start of an initializer.)
// clang-format off
enum class [[nodiscard]] FileResult {
  kOk,        // done, completely
  kNotFound,  // the file or folder does not exist
  kExists,    // CreateNew, MakeFolder: something of that name exists already; left alone
  kLocked,    // another process or handle holds the file in a conflicting mode; never waits
  kDenied,    // the file or folder may not be changed (read-only, or access refused)
  kNoSpace,   // the disk is full
  kFailed,    // any other failure (short read or write included); nothing more is known
};
// clang-format on

// How an existing file is opened, and with whom it is shared. A conflicting open is refused
// at once with kLocked. Win32 uses share modes, so other programs are kept out as well; POSIX
// has none, so non-blocking advisory locks stand in (flock: shared for kReadShared, exclusive
// otherwise; two handles of one process conflict too).
enum class FileAccess {
  kReadShared,          // read only; shares with other kReadShared opens only
  kReadUnshared,        // read only; shares with nobody (no other reader or writer)
  kReadWriteExclusive,  // read and write; shares with nobody
};

// One entry of a folder listing.
struct FolderEntry {
  std::string name;  // without the folder
  bool is_folder;    // a folder; otherwise a plain file
};

// Every call that changes something may, on a failure, have taken effect in part or in whole
// (a write torn, a rename made whose entry was not made durable): the caller removes or redoes
// what it may have made. Nothing is durable before the Sync or SyncFolderOf that covers it.
class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // Opens the existing plain file `path`. kOk: *handle is open and locked as `access` says.
  // Otherwise *handle is kNoFileHandle and nothing was changed; a folder, a device or a pipe
  // under the name is kFailed.
  virtual FileResult Open(const char* path, FileAccess access, FileHandle* handle) = 0;

  // Creates the file `path`, empty, open for reading and writing, shared with nobody.
  // kExists when it exists already (it is left alone).
  virtual FileResult CreateNew(const char* path, FileHandle* handle) = 0;

  // Creates or empties `path` and opens it for reading and writing, shared with nobody.
  virtual FileResult CreateOrTruncate(const char* path, FileHandle* handle) = 0;

  // Reads exactly `size` bytes at `offset` into `buffer`; fewer bytes is kFailed.
  virtual FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                            std::size_t size) = 0;

  // Writes exactly `size` bytes at `offset`; a partial write is kFailed (kNoSpace when the
  // disk is full).
  virtual FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                             std::size_t size) = 0;

  // Makes every byte written so far durable on the storage device.
  virtual FileResult Sync(FileHandle handle) = 0;

  // Makes the folder entry of `path` (its creation, renaming or removal) durable on the
  // storage device: the entries of the folder that holds `path`.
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

  // Closes the handle and drops its lock. The handle is gone afterwards even on a failure. A
  // failure may be the first report of a write that was lost, so a new file's close is
  // checked (platform/durable_files.h); ScopedFile makes the closes that need no check.
  virtual FileResult Close(FileHandle handle) = 0;

  // Removes the file `path`: kOk, kNotFound, kLocked (open elsewhere, Windows), kDenied
  // (read-only) or kFailed.
  virtual FileResult Remove(const char* path) = 0;

  // Renames the file or folder `from` to `to`; a file replaces a file `to` that exists.
  // kNotFound when `from` does not exist; kLocked where the platform refuses to rename a file
  // that is open (Windows).
  virtual FileResult Rename(const char* from, const char* to) = 0;

  // Tells whether the plain file `path` exists (kOk) or not (kNotFound), and stores its length
  // in *size.
  virtual FileResult Probe(const char* path, std::uint64_t* size) = 0;

  // Stores in *entries the plain files and folders directly in `folder` (not "." and ".."),
  // in no set order; other kinds of entry are left out. kNotFound when `folder` does not exist.
  virtual FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) = 0;

  // Makes the new folder `path`. kExists when anything of that name exists: an existing
  // folder is never reused.
  virtual FileResult MakeFolder(const char* path) = 0;

  // Removes the empty folder `path`: kOk, kNotFound, or a failure (not empty included).
  virtual FileResult RemoveFolder(const char* path) = 0;

  // Stores in *full the absolute form of the existing file or folder `path`, as this platform
  // writes it, with every part spelled as its folder lists it (Windows: the long name of a
  // short one, in the folder's own case, with no dot or blank at its end; POSIX: links
  // resolved), without a separator at its end but for a root, so that two paths that name the
  // same place give the same text. kNotFound when nothing of that name exists.
  virtual FileResult FullPath(const char* path, std::string* full) = 0;
};

// Views start at multiples of this: a POSIX page and the Win32 allocation granularity both
// divide it.
inline constexpr std::uint64_t kMapAlignment = 1 << 16;

// The platform's file layer, one per process.
FileLayer& PlatformFileLayer();

// What the system reaches as Installed<FileLayer>::Current(): the platform's, unless a test
// has put another in. The engine is handed its layer explicitly instead.
template <>
inline FileLayer& Installed<FileLayer>::Default() {
  return PlatformFileLayer();
}

// A file layer that forwards every call to another: a decorator derives from it and overrides
// only the calls it changes.
class FileLayerWrapper : public FileLayer {
 public:
  explicit FileLayerWrapper(FileLayer& inner) : inner_(inner) {}

  FileLayer& inner() const { return inner_; }

  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    return inner_.Open(path, access, handle);
  }
  FileResult CreateNew(const char* path, FileHandle* handle) override {
    return inner_.CreateNew(path, handle);
  }
  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    return inner_.CreateOrTruncate(path, handle);
  }
  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    return inner_.ReadAt(handle, offset, buffer, size);
  }
  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    return inner_.WriteAt(handle, offset, buffer, size);
  }
  FileResult Sync(FileHandle handle) override { return inner_.Sync(handle); }
  FileResult SyncFolderOf(const char* path) override { return inner_.SyncFolderOf(path); }
  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    return inner_.Size(handle, size);
  }
  FileResult Truncate(FileHandle handle, std::uint64_t size) override {
    return inner_.Truncate(handle, size);
  }
  FileResult Map(FileHandle handle, std::uint64_t offset, std::size_t size,
                 const std::uint8_t** view) override {
    return inner_.Map(handle, offset, size, view);
  }
  FileResult Unmap(const std::uint8_t* view, std::size_t size) override {
    return inner_.Unmap(view, size);
  }
  FileResult Close(FileHandle handle) override { return inner_.Close(handle); }
  FileResult Remove(const char* path) override { return inner_.Remove(path); }
  FileResult Rename(const char* from, const char* to) override { return inner_.Rename(from, to); }
  FileResult Probe(const char* path, std::uint64_t* size) override {
    return inner_.Probe(path, size);
  }
  FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) override {
    return inner_.ListFolder(folder, entries);
  }
  FileResult MakeFolder(const char* path) override { return inner_.MakeFolder(path); }
  FileResult RemoveFolder(const char* path) override { return inner_.RemoveFolder(path); }
  FileResult FullPath(const char* path, std::string* full) override {
    return inner_.FullPath(path, full);
  }

 private:
  FileLayer& inner_;
};

// Drops the result of a step taken only to clean up after a failure that the caller reports
// instead (closing a handle whose writes no longer count, removing a half-made file that a
// later clean-up finds by its name): whether it worked changes nothing the caller does.
inline void BestEffort(FileResult) {}

// One open handle of a file layer, owned: closed when the ScopedFile ends, is moved onto or
// opens another file, so on every way out. Move-only; the layer is not owned and must outlive
// it.
//
// The closes it makes by itself drop their result, which is right only where the close cannot
// change what the caller does: a file that was only read, or one whose failure is being
// reported already. A close whose result matters (a new file after its sync and before its
// folder entry is made durable, platform/durable_files.h D1 and D2) is made with Close(),
// which returns the layer's result.
class ScopedFile {
 public:
  // Holds no handle yet.
  explicit ScopedFile(FileLayer& files) : files_(&files) {}
  // Takes over `handle`, an open handle of `files` (or kNoFileHandle).
  ScopedFile(FileLayer& files, FileHandle handle) : files_(&files), handle_(handle) {}
  ~ScopedFile() { Reset(); }

  ScopedFile(ScopedFile&& other) noexcept : files_(other.files_), handle_(other.release()) {}
  ScopedFile& operator=(ScopedFile&& other) noexcept {
    if (this != &other) {
      Reset();
      files_ = other.files_;
      handle_ = other.release();
    }
    return *this;
  }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;

  // Open, CreateNew and CreateOrTruncate of the layer, into this ScopedFile: the handle held
  // before is closed first (as Reset does). kOk: the new handle is held; otherwise none is.
  FileResult Open(const char* path, FileAccess access) {
    Reset();
    return Held(files_->Open(path, access, &handle_));
  }
  FileResult CreateNew(const char* path) {
    Reset();
    return Held(files_->CreateNew(path, &handle_));
  }
  FileResult CreateOrTruncate(const char* path) {
    Reset();
    return Held(files_->CreateOrTruncate(path, &handle_));
  }

  bool is_open() const { return handle_ != kNoFileHandle; }
  // The handle, for the layer's calls; kNoFileHandle when none is held.
  FileHandle get() const { return handle_; }
  FileLayer& files() const { return *files_; }

  // Hands the handle over without closing it: the caller closes it. kNoFileHandle when none
  // was held; none is held afterwards.
  [[nodiscard]] FileHandle release() { return std::exchange(handle_, kNoFileHandle); }

  // Closes the handle now: the layer's result, kOk when none was held. None is held afterwards,
  // also on a failure.
  FileResult Close() {
    const FileHandle handle = release();
    return handle == kNoFileHandle ? FileResult::kOk : files_->Close(handle);
  }

  // Closes the handle, if one is held, and drops the close's result: for a way out whose
  // outcome is decided already.
  void Reset() { BestEffort(Close()); }

 private:
  // An open's result: a failed one leaves no handle held, whatever the layer left in it.
  FileResult Held(FileResult result) {
    if (result != FileResult::kOk) handle_ = kNoFileHandle;
    return result;
  }

  FileLayer* files_;
  FileHandle handle_ = kNoFileHandle;
};

// The result's name, for messages and test output: "ok", "not found", ...
inline const char* FileResultName(FileResult result) {
  switch (result) {
    case FileResult::kOk:
      return "ok";
    case FileResult::kNotFound:
      return "not found";
    case FileResult::kExists:
      return "exists";
    case FileResult::kLocked:
      return "locked";
    case FileResult::kDenied:
      return "denied";
    case FileResult::kNoSpace:
      return "no space";
    case FileResult::kFailed:
      break;
  }
  return "failed";
}

}  // namespace qrv
