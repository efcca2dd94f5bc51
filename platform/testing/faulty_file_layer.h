// A file layer for tests: forwards to another and makes the calls that its FaultPlan names
// fail, or ends the process there, to reach every failure and crash point of the engine, the
// backup and the restore. It also keeps count of the handles it opened and the views it mapped,
// so that a test can check that everything was closed and unmapped (Leaks).
#pragma once

#include <cstdlib>
#include <string>

#include "platform/file_layer.h"
#include "platform/testing/fault_plan.h"
#include "platform/testing/open_file_table.h"

namespace qrv {

class FaultyFileLayer final : public FileLayerWrapper {
 public:
  enum class Fault {
    kFail,       // the call returns `failure`; a WriteAt first writes half its bytes (torn)
    kFailAfter,  // the call is forwarded and takes effect; only its result is `failure`
    kExit,       // the process ends at once with kFaultExitStatus; a WriteAt first writes half
  };
  static constexpr int kFaultExitStatus = 86;

  // Call number `fault_at` (counting from 1; 0 never) meets `fault`.
  FaultyFileLayer(FileLayer& inner, long fault_at, Fault fault = Fault::kFail)
      : FileLayerWrapper(inner), own_plan_(fault_at), plan_(own_plan_), fault_(fault) {}
  // The calls that `plan` names meet `fault`; the plan may be shared with other doubles.
  FaultyFileLayer(FileLayer& inner, FaultPlan& plan, Fault fault = Fault::kFail)
      : FileLayerWrapper(inner), plan_(plan), fault_(fault) {}

  // What a failing call returns (kFailed unless set: kNoSpace for a full disk, ...).
  FileResult failure = FileResult::kFailed;

  long calls() const { return plan_.calls(); }      // calls so far, the faulty ones included
  bool faulted() const { return plan_.faulted(); }  // a fault was met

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
    return Opened(path, handle, [&] { return inner().Open(path, access, handle); });
  }
  FileResult CreateNew(const char* path, FileHandle* handle) override {
    return Opened(path, handle, [&] { return inner().CreateNew(path, handle); });
  }
  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    return Opened(path, handle, [&] { return inner().CreateOrTruncate(path, handle); });
  }
  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    return Call([&] { return inner().ReadAt(handle, offset, buffer, size); });
  }
  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    if (!plan_.Hit()) return inner().WriteAt(handle, offset, buffer, size);
    // The fault decides the result; the inner layer's is not asked for.
    if (fault_ == Fault::kFailAfter) {
      static_cast<void>(inner().WriteAt(handle, offset, buffer, size));
    } else if (size / 2 > 0) {
      static_cast<void>(inner().WriteAt(handle, offset, buffer, size / 2));
    }
    return Failed();
  }
  FileResult Sync(FileHandle handle) override {
    return Call([&] { return inner().Sync(handle); });
  }
  FileResult SyncFolderOf(const char* path) override {
    return Call([&] { return inner().SyncFolderOf(path); });
  }
  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    return Call([&] { return inner().Size(handle, size); });
  }
  FileResult Truncate(FileHandle handle, std::uint64_t size) override {
    return Call([&] { return inner().Truncate(handle, size); });
  }
  FileResult Map(FileHandle handle, std::uint64_t offset, std::size_t size,
                 const std::uint8_t** view) override {
    if (plan_.Hit()) return Failed();
    const FileResult result = inner().Map(handle, offset, size, view);
    if (result == FileResult::kOk) open_.Mapped(*view, handle);
    return result;
  }
  FileResult Unmap(const std::uint8_t* view, std::size_t size) override {
    // The view is released even when the call "fails", as a real failed unmap leaks nothing
    // the caller could use again.
    const bool hit = plan_.Hit();
    static_cast<void>(inner().Unmap(view, size));
    stray_releases_ += !open_.Unmapped(view);
    return hit ? Failed() : FileResult::kOk;
  }
  FileResult Close(FileHandle handle) override {
    // A failed close still ends the handle, as on both platforms.
    const bool hit = plan_.Hit();
    static_cast<void>(inner().Close(handle));
    stray_releases_ += !open_.Closed(handle);
    return hit ? Failed() : FileResult::kOk;
  }
  FileResult Remove(const char* path) override {
    return Call([&] { return inner().Remove(path); });
  }
  FileResult Rename(const char* from, const char* to) override {
    return Call([&] { return inner().Rename(from, to); });
  }
  FileResult Probe(const char* path, std::uint64_t* size) override {
    return Call([&] { return inner().Probe(path, size); });
  }
  FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) override {
    return Call([&] { return inner().ListFolder(folder, entries); });
  }
  FileResult MakeFolder(const char* path) override {
    return Call([&] { return inner().MakeFolder(path); });
  }
  FileResult RemoveFolder(const char* path) override {
    return Call([&] { return inner().RemoveFolder(path); });
  }
  FileResult FullPath(const char* path, std::string* full) override {
    return Call([&] { return inner().FullPath(path, full); });
  }

 private:
  // Counts the call and forwards it unless it is to fail.
  template <typename Forward>
  FileResult Call(Forward forward) {
    if (!plan_.Hit()) return forward();
    if (fault_ == Fault::kFailAfter) static_cast<void>(forward());  // the fault decides
    return Failed();
  }
  // The same for a call that opens a handle, which is noted when it is open.
  template <typename Forward>
  FileResult Opened(const char* path, FileHandle* handle, Forward forward) {
    if (!plan_.Hit()) {
      const FileResult result = forward();
      if (result == FileResult::kOk) open_.Opened(*handle, path);
      return result;
    }
    // An open that took effect is closed again: a failed open leaves no handle.
    if (fault_ == Fault::kFailAfter && forward() == FileResult::kOk) {
      BestEffort(inner().Close(*handle));
    }
    *handle = kNoFileHandle;
    return Failed();
  }
  FileResult Failed() {
    if (fault_ == Fault::kExit) std::_Exit(kFaultExitStatus);
    return failure;
  }

  FaultPlan own_plan_;
  FaultPlan& plan_;
  Fault fault_;
  OpenFileTable open_;
  long stray_releases_ = 0;
};

// The ways a fault sweep fails each call in turn: instead of it, after it took effect, and
// from it on (a lost disk, when the clean-up fails too).
struct SweptFault {
  const char* what;
  FaultyFileLayer::Fault fault;
  FaultPlan::Mode mode;
};
inline constexpr SweptFault kSweptFaults[] = {
    {"instead of the call", FaultyFileLayer::Fault::kFail, FaultPlan::Mode::kOnce},
    {"after the call", FaultyFileLayer::Fault::kFailAfter, FaultPlan::Mode::kOnce},
    {"and every call after it", FaultyFileLayer::Fault::kFail, FaultPlan::Mode::kPersistent},
};

}  // namespace qrv
