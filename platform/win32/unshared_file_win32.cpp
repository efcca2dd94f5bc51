// Version files on Windows: CreateFileA with share mode 0, so a file that another process
// has open, for reading or writing, cannot be opened here (ERROR_SHARING_VIOLATION).
#include <windows.h>

#include "platform/unshared_file.h"

namespace qrv {
namespace {

// ReadFile takes at most a DWORD per call.
constexpr std::int64_t kLargestRead = 1 << 30;

// Owns the handle from construction and closes it in the destructor. Copying is ruled out because
// two owners would close the same handle twice.
class Win32File final : public UnsharedFile {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override { CloseHandle(handle_); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  // Reads on from the file pointer, which Seek sets and each ReadFile moves forward. Fewer bytes
  // than asked for means the end of the file was reached; an error gives -1 even if some bytes had
  // already arrived.
  std::int64_t Read(void* buffer, std::int64_t count) override {
    if (count < 0) return -1;
    auto* bytes = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
      const std::int64_t want = count - done < kLargestRead ? count - done : kLargestRead;
      DWORD got = 0;
      if (!ReadFile(handle_, bytes + done, static_cast<DWORD>(want), &got, nullptr)) return -1;
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  std::int64_t Length() override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return -1;
    return size.QuadPart;
  }

  // A position past the end is accepted, and a Read from there returns 0.
  std::int64_t Seek(std::int64_t offset) override {
    if (offset < 0) return -1;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER reached;
    if (!SetFilePointerEx(handle_, distance, &reached, FILE_BEGIN)) return -1;
    return reached.QuadPart;
  }

 private:
  HANDLE handle_;
};

class Win32FileSystem final : public UnsharedFileSystem {
 public:
  std::unique_ptr<UnsharedFile> Open(const std::string& path) override {
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, 0 /* no sharing */, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // Device names and pipes can be opened like files, but only a disk file has a meaningful
    // length and position. No Win32File owns the handle yet, so it must be closed here by hand.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<Win32File>(handle);
  }
};

}  // namespace

template <>
UnsharedFileSystem& Installed<UnsharedFileSystem>::Default() {
  static Win32FileSystem files;
  return files;
}

}  // namespace qrv
