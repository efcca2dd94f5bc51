// The engine's file layer on Windows: CreateFileA with share modes (FILE_SHARE_READ for
// readers, none otherwise, so every other program is kept out too), positioned ReadFile and
// WriteFile, FlushFileBuffers, and read-only file mapping views.
#include <windows.h>

#include "platform/file_layer.h"

namespace qrv {
namespace {

HANDLE Win(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Call this straight after the failing call: another system call in between may overwrite the
// thread's last error. Errors without a case here come out as kFailed.
FileResult FromLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileResult::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileResult::kExists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileResult::kLocked;
    default:
      return FileResult::kFailed;
  }
}

// *handle is reset before the attempt, so a caller whose open fails is left with kNoFileHandle
// rather than an old handle or INVALID_HANDLE_VALUE.
FileResult OpenHandle(const char* path, DWORD access, DWORD share, DWORD disposition,
                      FileHandle* handle) {
  *handle = kNoFileHandle;
  HANDLE h = CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FromLastError();
  *handle = reinterpret_cast<FileHandle>(h);
  return FileResult::kOk;
}

// Splits the offset into the two 32-bit halves that OVERLAPPED wants: 0x100000010 becomes Offset
// 0x10 and OffsetHigh 1. The handles are opened without FILE_FLAG_OVERLAPPED, so a call given this
// position still blocks until it is done.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

class Win32FileLayer final : public FileLayer {
 public:
  // Neither form creates a file; a missing one gives kNotFound. Readers can share the file with
  // each other, but a reader and a writer exclude one another, and the later of the two gets
  // kLocked.
  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    if (access == FileAccess::kReadShared) {
      return OpenHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, handle);
    }
    return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, handle);
  }

  FileResult CreateNew(const char* path, FileHandle* handle) override {
    return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, handle);
  }

  // CREATE_ALWAYS sets ERROR_ALREADY_EXISTS even when it succeeds in emptying an old file.
  // OpenHandle reads the last error only for an invalid handle, so that success stays kOk.
  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, handle);
  }

  // Reads the whole range or fails: a range that runs past the end of the file gives kFailed, with
  // the buffer perhaps partly filled. A size of 0 succeeds without touching the file.
  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
      OVERLAPPED position = At(offset);
      DWORD done = 0;
      // ReadFile counts in a DWORD, so a large size goes in steps of at most 1 GiB: 2.5 GiB takes
      // steps of 1, 1 and 0.5 GiB when each is read in full.
      const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      if (!ReadFile(Win(handle), bytes, ask, &done, &position) || done == 0)
        return FileResult::kFailed;
      bytes += done, offset += done, size -= done;
    }
    return FileResult::kOk;
  }

  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
      OVERLAPPED position = At(offset);
      DWORD done = 0;
      const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      // A write that reports success but moves no bytes counts as a failure, since the loop would
      // otherwise never end. Earlier steps may already be in the file by then.
      if (!WriteFile(Win(handle), bytes, ask, &done, &position) || done == 0)
        return FileResult::kFailed;
      bytes += done, offset += done, size -= done;
    }
    return FileResult::kOk;
  }

  FileResult Sync(FileHandle handle) override {
    return FlushFileBuffers(Win(handle)) ? FileResult::kOk : FileResult::kFailed;
  }

  // Windows file systems keep folder entries in their own metadata log, which
  // FlushFileBuffers and MOVEFILE_WRITE_THROUGH already commit: nothing more to do.
  FileResult SyncFolderOf(const char*) override { return FileResult::kOk; }

  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(Win(handle), &length)) return FileResult::kFailed;
    *size = static_cast<std::uint64_t>(length.QuadPart);
    return FileResult::kOk;
  }

  // SetEndOfFile cuts or extends the file at the handle's file pointer, so the pointer has to be
  // moved first. ReadAt and WriteAt pass their own offsets and do not depend on where it is left.
  FileResult Truncate(FileHandle handle, std::uint64_t size) override {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(Win(handle), position, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(Win(handle))) {
      return FileResult::kFailed;
    }
    return FileResult::kOk;
  }

  // The offset must be a multiple of the system's allocation granularity, and an empty file cannot
  // be mapped; both cases give kFailed and leave *view as it was.
  FileResult Map(FileHandle handle, std::uint64_t offset, std::size_t size,
                 const std::uint8_t** view) override {
    HANDLE mapping = CreateFileMappingA(Win(handle), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return FileResult::kFailed;
    void* p = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                            static_cast<DWORD>(offset), size);
    CloseHandle(mapping);  // the view keeps the mapping alive
    if (p == nullptr) return FileResult::kFailed;
    *view = static_cast<const std::uint8_t*>(p);
    return FileResult::kOk;
  }

  // Takes the very address that Map returned; the system knows the size of the view by itself.
  FileResult Unmap(const std::uint8_t* view, std::size_t) override {
    return UnmapViewOfFile(view) ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult Close(FileHandle handle) override {
    return CloseHandle(Win(handle)) ? FileResult::kOk : FileResult::kFailed;
  }

  // Only a missing file is told apart. A file that someone holds open gives kFailed here, not the
  // kLocked that opening it would give.
  FileResult Remove(const char* path) override {
    if (DeleteFileA(path)) return FileResult::kOk;
    return FromLastError() == FileResult::kNotFound ? FileResult::kNotFound : FileResult::kFailed;
  }

  // An existing target is replaced. Without MOVEFILE_COPY_ALLOWED a move to another volume fails
  // instead of turning into a copy.
  FileResult Rename(const char* from, const char* to) override {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? FileResult::kOk
               : FileResult::kFailed;
  }

  // Asks by path without opening the file, so the size can be had even while a writer holds it
  // with no sharing.
  FileResult Probe(const char* path, std::uint64_t* size) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
      return FromLastError() == FileResult::kNotFound ? FileResult::kNotFound : FileResult::kFailed;
    }
    *size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return FileResult::kOk;
  }
};

}  // namespace

FileLayer& PlatformFileLayer() {
  static Win32FileLayer layer;
  return layer;
}

}  // namespace qrv
