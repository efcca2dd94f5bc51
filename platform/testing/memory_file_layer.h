// A file layer for tests of what reads whole small files (the version files, the settings
// file): files held in memory, a count of the files still open, paths that refuse to open (as
// if held by another process), and reads or lengths made to fail. It holds no folders; every
// call that would change something fails.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_layer.h"

namespace qrv::testing {

class MemoryFileLayer final : public FileLayer {
 public:
  enum class Fail { kNothing, kRead, kSize };

  // A file of `bytes`. With `length` above bytes.size() the file is that long and the bytes
  // stand at its end, zeros before them.
  void Add(const std::string& path, std::string bytes, std::int64_t length = -1) {
    if (length > static_cast<std::int64_t>(bytes.size())) {
      bytes.insert(0, static_cast<std::size_t>(length) - bytes.size(), '\0');
    }
    files_[path] = std::move(bytes);
  }

  // Opening `path` is refused as kLocked, as while another process holds the file open.
  void Lock(const std::string& path) { locked_.insert(path); }

  // Every open file fails the given call from now on.
  void FailCalls(Fail fail) { fail_ = fail; }

  int open_count() const { return static_cast<int>(open_.size()); }
  int opened_count() const { return opened_count_; }
  const std::vector<std::string>& opened_paths() const { return opened_paths_; }

  FileResult Open(const char* path, FileAccess, FileHandle* handle) override {
    *handle = kNoFileHandle;
    opened_paths_.push_back(path);
    const auto found = files_.find(path);
    if (found == files_.end()) return FileResult::kNotFound;
    if (locked_.count(path) != 0) return FileResult::kLocked;
    ++opened_count_;
    *handle = next_handle_++;
    open_[*handle] = &found->second;
    return FileResult::kOk;
  }
  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    const std::string* bytes = Bytes(handle);
    if (bytes == nullptr || fail_ == Fail::kRead || offset > bytes->size() ||
        size > bytes->size() - offset) {
      return FileResult::kFailed;
    }
    std::memcpy(buffer, bytes->data() + offset, size);
    return FileResult::kOk;
  }
  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    const std::string* bytes = Bytes(handle);
    if (bytes == nullptr || fail_ == Fail::kSize) return FileResult::kFailed;
    *size = bytes->size();
    return FileResult::kOk;
  }
  FileResult Close(FileHandle handle) override {
    return open_.erase(handle) != 0 ? FileResult::kOk : FileResult::kFailed;
  }
  FileResult Probe(const char* path, std::uint64_t* size) override {
    const auto found = files_.find(path);
    if (found == files_.end()) return FileResult::kNotFound;
    *size = found->second.size();
    return FileResult::kOk;
  }

  // Nothing here changes, maps, lists or resolves anything.
  FileResult CreateNew(const char*, FileHandle* handle) override { return Refused(handle); }
  FileResult CreateOrTruncate(const char*, FileHandle* handle) override { return Refused(handle); }
  FileResult WriteAt(FileHandle, std::uint64_t, const void*, std::size_t) override {
    return FileResult::kFailed;
  }
  FileResult Sync(FileHandle) override { return FileResult::kFailed; }
  FileResult SyncFolderOf(const char*) override { return FileResult::kFailed; }
  FileResult Truncate(FileHandle, std::uint64_t) override { return FileResult::kFailed; }
  FileResult Map(FileHandle, std::uint64_t, std::size_t, const std::uint8_t**) override {
    return FileResult::kFailed;
  }
  FileResult Unmap(const std::uint8_t*, std::size_t) override { return FileResult::kFailed; }
  FileResult Remove(const char*) override { return FileResult::kFailed; }
  FileResult Rename(const char*, const char*) override { return FileResult::kFailed; }
  FileResult ListFolder(const char*, std::vector<FolderEntry>*) override {
    return FileResult::kFailed;
  }
  FileResult MakeFolder(const char*) override { return FileResult::kFailed; }
  FileResult RemoveFolder(const char*) override { return FileResult::kFailed; }
  // Paths in memory are full paths already.
  FileResult FullPath(const char* path, std::string* full) override {
    *full = path;
    return FileResult::kOk;
  }

 private:
  const std::string* Bytes(FileHandle handle) const {
    const auto found = open_.find(handle);
    return found == open_.end() ? nullptr : found->second;
  }
  static FileResult Refused(FileHandle* handle) {
    *handle = kNoFileHandle;
    return FileResult::kFailed;
  }

  std::map<std::string, std::string> files_;
  std::set<std::string> locked_;
  Fail fail_ = Fail::kNothing;
  std::map<FileHandle, const std::string*> open_;
  FileHandle next_handle_ = 1;
  int opened_count_ = 0;
  std::vector<std::string> opened_paths_;
};

}  // namespace qrv::testing
