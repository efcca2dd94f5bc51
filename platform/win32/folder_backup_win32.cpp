// The folder-backup seam on Windows: CreateFileA with FILE_SHARE_READ for a copy's source and
// CREATE_NEW for the copy, FlushFileBuffers, MoveFileExA with write-through, share mode 0 to
// tell whether a file is open elsewhere, and the named mutexes that the game and the utility
// hold while they run.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/folder_backup.h"

namespace qrv {
namespace {

// The size of one read and write of a copy (bench/backup_ratio.sh).
constexpr DWORD kCopyBufferSize = 1 << 20;

BackupResult FromLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return BackupResult::kNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return BackupResult::kExists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return BackupResult::kInUse;
    default:
      return BackupResult::kFailed;
  }
}

// A handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD ask = size > kCopyBufferSize ? kCopyBufferSize : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!WriteFile(file, bytes, ask, &done, nullptr) || done == 0) return false;
    bytes += done;
    size -= done;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? "." : path.substr(0, separator);
}

// Asks the file system to write the folder's entries through. NTFS already keeps its folder
// entries in its own journal, which the flush of a file in the folder commits, and FAT has no
// way to flush a folder: so a refusal here is no failure of the caller's step.
void FlushFolder(const std::string& folder) {
  Handle handle(CreateFileA(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.valid()) FlushFileBuffers(handle.get());
}

// A new file flushed and closed, then its folder entry.
BackupResult FinishNewFile(Handle& file, const std::string& path) {
  if (!FlushFileBuffers(file.get()) || !file.Close()) return BackupResult::kFailed;
  FlushFolder(FolderOf(path));
  return BackupResult::kOk;
}

template <typename Wanted>
BackupResult List(const std::string& folder, std::vector<std::string>* names, Wanted wanted) {
  names->clear();
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return FromLastError();
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != ".." && wanted(found.dwFileAttributes)) names->push_back(name);
  } while (FindNextFileA(search, &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete ? BackupResult::kOk : BackupResult::kFailed;
}

class Win32FolderBackup final : public FolderBackup {
 public:
  BackupResult ListFiles(const std::string& folder, std::vector<std::string>* names) override {
    return List(folder, names, [](DWORD attributes) {
      return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    });
  }

  BackupResult ListFolders(const std::string& folder, std::vector<std::string>* names) override {
    return List(folder, names,
                [](DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; });
  }

  BackupResult MakeFolder(const std::string& path) override {
    if (!CreateDirectoryA(path.c_str(), nullptr)) return FromLastError();
    FlushFolder(FolderOf(path));
    return BackupResult::kOk;
  }

  BackupResult CopyFile(const std::string& from, const std::string& to) override {
    Handle source(CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.valid()) return FromLastError();
    Handle copy(CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.valid()) return FromLastError();
    std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(source.get(), buffer.get(), kCopyBufferSize, &got, nullptr)) {
        return BackupResult::kFailed;
      }
      if (got == 0) break;
      if (!WriteAll(copy.get(), buffer.get(), got)) return BackupResult::kFailed;
    }
    return FinishNewFile(copy, to);
  }

  BackupResult WriteNewFile(const std::string& path, const std::string& bytes) override {
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return FromLastError();
    if (!WriteAll(file.get(), bytes.data(), bytes.size())) return BackupResult::kFailed;
    return FinishNewFile(file, path);
  }

  BackupResult ReplaceFile(const std::string& from, const std::string& to) override {
    if (!MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      // A file open elsewhere without delete sharing cannot be renamed or replaced.
      return GetLastError() == ERROR_ACCESS_DENIED ? BackupResult::kInUse : FromLastError();
    }
    return BackupResult::kOk;
  }

  BackupResult ProbeUnused(const std::string& path) override {
    Handle file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() ? BackupResult::kOk : FromLastError();
  }

  BackupResult RemoveFile(const std::string& path) override {
    return DeleteFileA(path.c_str()) ? BackupResult::kOk : FromLastError();
  }

  BackupResult RemoveFolder(const std::string& path) override {
    return RemoveDirectoryA(path.c_str()) ? BackupResult::kOk : FromLastError();
  }

  LocalTime Now() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }

  BackupResult HoldNamedMutex(const std::string& name) override {
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    // Another user's mutex of that name is refused to us: it exists all the same.
    if (mutex == nullptr) {
      return GetLastError() == ERROR_ACCESS_DENIED ? BackupResult::kInUse : BackupResult::kFailed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      return BackupResult::kInUse;
    }
    // The handle stays open on purpose: the system closes it when the process ends.
    return BackupResult::kOk;
  }
};

}  // namespace

template <>
FolderBackup& Installed<FolderBackup>::Default() {
  static Win32FolderBackup backup;
  return backup;
}

}  // namespace qrv
