// A file layer for tests: forwards to another and makes its Nth call fail, or ends the
// process there, to reach every failure and crash point of the engine. It also keeps count
// of the handles it opened and the views it mapped, so that a test can check that the engine
// closed and unmapped everything (Leaks).
#pragma once

#include <cstdlib>
#include <string>

#include "platform/file_layer.h"
#include "platform/testing/open_file_table.h"

namespace qrv {

class FaultyFileLayer final : public FileLayer {
 public:
  enum class Fault {
    kFail,  // the call returns kFailed; a WriteAt first writes half its bytes (a torn write)
    kExit,  // the process ends at once with kFaultExitStatus; a WriteAt first writes half
  };
  static constexpr int kFaultExitStatus = 86;

  // Call number `fault_at` (counting from 1; 0 never) meets `fault`.
  FaultyFileLayer(FileLayer& inner, long fault_at, Fault fault = Fault::kFail)
      : inner_(inner), fault_at_(fault_at), fault_(fault) {}

  long calls() const { return calls_; }      // calls made so far, the faulty one included
  bool faulted() const { return faulted_; }  // the fault was met

  // "" when every handle opened through this layer is closed and every view unmapped, and no
  // Close or Unmap named one that was not open (closed twice, or never opened); else what is
  // left or wrong. A failed Close or Unmap still ends its handle or view, as on both
  // platforms.
  std::string Leaks() const {
    std::string text = open_.StillOpen();
    if (stray_releases_ > 0) {
      text += std::to_string(stray_releases_) + " Close or Unmap of nothing open; ";
    }
    return text;
  }

  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    if (Hit()) return Failed(handle);
    return Opened(path, handle, inner_.Open(path, access, handle));
  }
  FileResult CreateNew(const char* path, FileHandle* handle) override {
    if (Hit()) return Failed(handle);
    return Opened(path, handle, inner_.CreateNew(path, handle));
  }
  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    if (Hit()) return Failed(handle);
    return Opened(path, handle, inner_.CreateOrTruncate(path, handle));
  }
  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    if (Hit()) return Failed();
    return inner_.ReadAt(handle, offset, buffer, size);
  }
  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    if (Hit(false)) {
      if (size / 2 > 0) inner_.WriteAt(handle, offset, buffer, size / 2);
      return Failed();
    }
    return inner_.WriteAt(handle, offset, buffer, size);
  }
  FileResult Sync(FileHandle handle) override { return Hit() ? Failed() : inner_.Sync(handle); }
  FileResult SyncFolderOf(const char* path) override {
    return Hit() ? Failed() : inner_.SyncFolderOf(path);
  }
  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    return Hit() ? Failed() : inner_.Size(handle, size);
  }
  FileResult Truncate(FileHandle handle, std::uint64_t size) override {
    return Hit() ? Failed() : inner_.Truncate(handle, size);
  }
  FileResult Map(FileHandle handle, std::uint64_t offset, std::size_t size,
                 const std::uint8_t** view) override {
    if (Hit()) return Failed();
    const FileResult result = inner_.Map(handle, offset, size, view);
    if (result == FileResult::kOk) open_.Mapped(*view, handle);
    return result;
  }
  FileResult Unmap(const std::uint8_t* view, std::size_t size) override {
    // The view is released even when the call "fails", as a real failed unmap leaks nothing
    // the engine could use again.
    const bool hit = Hit();
    inner_.Unmap(view, size);
    stray_releases_ += !open_.Unmapped(view);
    return hit ? Failed() : FileResult::kOk;
  }
  FileResult Close(FileHandle handle) override {
    // A failed close still ends the handle, as on both platforms.
    const bool hit = Hit();
    inner_.Close(handle);
    stray_releases_ += !open_.Closed(handle);
    return hit ? Failed() : FileResult::kOk;
  }
  FileResult Remove(const char* path) override { return Hit() ? Failed() : inner_.Remove(path); }
  FileResult Rename(const char* from, const char* to) override {
    return Hit() ? Failed() : inner_.Rename(from, to);
  }
  FileResult Probe(const char* path, std::uint64_t* size) override {
    return Hit() ? Failed() : inner_.Probe(path, size);
  }

 private:
  // Counts the call; true when it is the faulty one. With kExit the process ends here,
  // except for WriteAt, which tears its write first (exit_now false) and ends in Failed().
  bool Hit(bool exit_now = true) {
    if (++calls_ != fault_at_) return false;
    faulted_ = true;
    if (fault_ == Fault::kExit && exit_now) std::_Exit(kFaultExitStatus);
    return true;
  }
  FileResult Failed(FileHandle* handle = nullptr) {
    if (fault_ == Fault::kExit) std::_Exit(kFaultExitStatus);
    if (handle != nullptr) *handle = kNoFileHandle;
    return FileResult::kFailed;
  }

  FileResult Opened(const char* path, const FileHandle* handle, FileResult result) {
    if (result == FileResult::kOk) open_.Opened(*handle, path);
    return result;
  }

  FileLayer& inner_;
  long fault_at_;
  Fault fault_;
  long calls_ = 0;
  bool faulted_ = false;
  OpenFileTable open_;
  long stray_releases_ = 0;
};

}  // namespace qrv
