// The file layer on Windows: CreateFileA with share modes (FILE_SHARE_READ for shared readers,
// none otherwise, so every other program is kept out too), positioned ReadFile and WriteFile,
// FlushFileBuffers, read-only file mapping views, MoveFileExA with write-through, and
// FindFirstFileA for listings.
#include <windows.h>

#include "base/windows_path.h"
#include "platform/file_layer.h"

namespace qrv {
namespace {

// ReadFile and WriteFile take at most a DWORD per call.
constexpr std::size_t kLargestTransfer = 0x40000000;

HANDLE Win(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// The one mapping of GetLastError to the layer's results.
FileResult FromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileResult::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return FileResult::kExists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileResult::kLocked;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return FileResult::kDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileResult::kNoSpace;
    default:
      return FileResult::kFailed;
  }
}

FileResult FromLastError() {
  return FromError(GetLastError());
}

// The sharing rule: readers that share let other readers in, every other open nobody.
DWORD ShareModeOf(FileAccess access) {
  return access == FileAccess::kReadShared ? FILE_SHARE_READ : 0;
}

FileResult OpenHandle(const char* path, DWORD access, DWORD share, DWORD disposition,
                      FileHandle* handle) {
  *handle = kNoFileHandle;
  HANDLE h = CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FromLastError();
  // Only plain files count: a device or a pipe under the name is no file of ours.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return FileResult::kFailed;
  }
  *handle = reinterpret_cast<FileHandle>(h);
  return FileResult::kOk;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

class Win32FileLayer final : public FileLayer {
 public:
  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    const bool writes = access == FileAccess::kReadWriteExclusive;
    const FileResult result = OpenHandle(path, writes ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                         ShareModeOf(access), OPEN_EXISTING, handle);
    // A read-only file is not opened for writing, as Windows refuses it to every user; Wine
    // running as root would otherwise allow it.
    if (result == FileResult::kOk && writes && !Writable(path)) {
      CloseHandle(Win(*handle));
      *handle = kNoFileHandle;
      return FileResult::kDenied;
    }
    return result;
  }

  FileResult CreateNew(const char* path, FileHandle* handle) override {
    return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, handle);
  }

  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, handle);
  }

  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
      OVERLAPPED position = At(offset);
      DWORD done = 0;
      const DWORD ask = static_cast<DWORD>(size > kLargestTransfer ? kLargestTransfer : size);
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
      const DWORD ask = static_cast<DWORD>(size > kLargestTransfer ? kLargestTransfer : size);
      if (!WriteFile(Win(handle), bytes, ask, &done, &position)) return FromLastError();
      if (done == 0) return FileResult::kFailed;
      bytes += done, offset += done, size -= done;
    }
    return FileResult::kOk;
  }

  FileResult Sync(FileHandle handle) override {
    return FlushFileBuffers(Win(handle)) ? FileResult::kOk : FromLastError();
  }

  // Asks the file system to write the folder's entries through. NTFS keeps its folder entries
  // in its own journal, which FlushFileBuffers and MOVEFILE_WRITE_THROUGH already commit, and
  // FAT has no way to flush a folder: so a refusal here is no failure of the caller's step.
  FileResult SyncFolderOf(const char* path) override {
    // A name without a folder lies in the working folder.
    const std::string name = HoldingFolder(path);
    const HANDLE folder =
        CreateFileA(name.empty() ? "." : name.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder != INVALID_HANDLE_VALUE) {
      FlushFileBuffers(folder);
      CloseHandle(folder);
    }
    return FileResult::kOk;
  }

  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(Win(handle), &length)) return FromLastError();
    *size = static_cast<std::uint64_t>(length.QuadPart);
    return FileResult::kOk;
  }

  FileResult Truncate(FileHandle handle, std::uint64_t size) override {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(Win(handle), position, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(Win(handle))) {
      return FromLastError();
    }
    return FileResult::kOk;
  }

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

  FileResult Unmap(const std::uint8_t* view, std::size_t) override {
    return UnmapViewOfFile(view) ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult Close(FileHandle handle) override {
    return CloseHandle(Win(handle)) ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult Remove(const char* path) override {
    return DeleteFileA(path) ? FileResult::kOk : FromLastError();
  }

  FileResult Rename(const char* from, const char* to) override {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return FileResult::kOk;
    }
    const DWORD error = GetLastError();
    // A file open elsewhere without delete sharing cannot be renamed or replaced; Windows
    // says so with a refused access, which a writable file is otherwise never refused.
    if (error == ERROR_ACCESS_DENIED && Writable(from) && Writable(to)) return FileResult::kLocked;
    return FromError(error);
  }

  FileResult Probe(const char* path, std::uint64_t* size) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return FromLastError();
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      return FileResult::kNotFound;
    }
    *size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return FileResult::kOk;
  }

  FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) override {
    entries->clear();
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return FromLastError();
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == ".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        continue;
      }
      entries->push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &found));
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return complete ? FileResult::kOk : FileResult::kFailed;
  }

  FileResult MakeFolder(const char* path) override {
    return CreateDirectoryA(path, nullptr) ? FileResult::kOk : FromLastError();
  }

  FileResult RemoveFolder(const char* path) override {
    return RemoveDirectoryA(path) ? FileResult::kOk : FromLastError();
  }

  FileResult FullPath(const char* path, std::string* full) override {
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return FromLastError();
    char buffer[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer) return FileResult::kFailed;
    std::string absolute = buffer;
    // "C:\Games\Db\" and "C:\Games\Db" name one folder; a drive's root keeps its separator.
    while (absolute.size() > 3 && (absolute.back() == '\\' || absolute.back() == '/')) {
      absolute.pop_back();
    }
    *full = AsListed(absolute);
    return FileResult::kOk;
  }

 private:
  // The absolute path `absolute` with every part after its root as its folder lists it: the
  // long name of a short (8.3) one, in the case the folder holds. Windows matches each part by
  // its own rules (case, short names); a part it cannot look up stays as it was given.
  static std::string AsListed(const std::string& absolute) {
    std::size_t root = absolute.find_first_of("\\/");
    if (absolute.rfind("\\\\", 0) == 0) {
      // \\server\share: both parts are the root.
      root = absolute.find_first_of("\\/", 2);
      if (root != std::string::npos) root = absolute.find_first_of("\\/", root + 1);
    }
    if (root == std::string::npos) return absolute;
    std::string listed = absolute.substr(0, root + 1);
    std::size_t start = root + 1;
    while (start < absolute.size()) {
      std::size_t end = absolute.find_first_of("\\/", start);
      if (end == std::string::npos) end = absolute.size();
      const std::string part = absolute.substr(start, end - start);
      const std::string so_far = listed + part;
      WIN32_FIND_DATAA found;
      const HANDLE search = part.find_first_of("*?") == std::string::npos
                                ? FindFirstFileA(so_far.c_str(), &found)
                                : INVALID_HANDLE_VALUE;
      if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        listed += found.cFileName;
      } else {
        listed += part;
      }
      if (end < absolute.size()) listed += '\\';
      start = end + 1;
    }
    return listed;
  }

  // True when `path` is missing or not marked read-only: a refused rename of it is then a
  // handle open elsewhere, not a read-only file.
  static bool Writable(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  }
};

}  // namespace

FileLayer& PlatformFileLayer() {
  static Win32FileLayer layer;
  return layer;
}

}  // namespace qrv
