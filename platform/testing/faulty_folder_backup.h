// A FolderBackup for tests: forwards to another and fails one chosen call with a chosen
// result, either instead of the call or after it took effect (a copy written whose flush then
// failed); it can also fix the local time. It never takes a real named mutex, which would keep
// the game's mutex from every other program until the test ends: it stands for one instead.
//
// A fault sweep arms it for call 1, 2, 3 ... of a run until a run ends without the fault
// firing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/folder_backup.h"

namespace qrv::testing {

enum class BackupCall {
  kListFiles,
  kListFolders,
  kMakeFolder,
  kCopyFile,
  kWriteNewFile,
  kReplaceFile,
  kProbeUnused,
  kRemoveFile,
  kRemoveFolder,
  kHoldNamedMutex,
};

inline const char* BackupCallName(BackupCall call) {
  switch (call) {
    case BackupCall::kListFiles:
      return "ListFiles";
    case BackupCall::kListFolders:
      return "ListFolders";
    case BackupCall::kMakeFolder:
      return "MakeFolder";
    case BackupCall::kCopyFile:
      return "CopyFile";
    case BackupCall::kWriteNewFile:
      return "WriteNewFile";
    case BackupCall::kReplaceFile:
      return "ReplaceFile";
    case BackupCall::kProbeUnused:
      return "ProbeUnused";
    case BackupCall::kRemoveFile:
      return "RemoveFile";
    case BackupCall::kRemoveFolder:
      return "RemoveFolder";
    case BackupCall::kHoldNamedMutex:
      return "HoldNamedMutex";
  }
  return "?";
}

class FaultyFolderBackup final : public FolderBackup {
 public:
  enum class Timing {
    kInsteadOfCall,  // the wrapped seam never sees the failing call
    kAfterCall,      // the call is forwarded and takes effect; only its result is replaced
  };

  explicit FaultyFolderBackup(FolderBackup& inner) : inner_(inner) {}

  // Fails call number `n` (counting from 1; Now() is not counted) with `result`.
  void FailCall(long n, BackupResult result = BackupResult::kFailed,
                Timing timing = Timing::kInsteadOfCall) {
    fault_ = Fault{n, result, timing};
    fired_ = false;
  }

  // Zeroes the count and disarms.
  void Reset() {
    fault_.reset();
    fired_ = false;
    calls_.clear();
  }

  bool fault_fired() const { return fired_; }
  // Every counted call so far, in order; the faulty one included.
  const std::vector<BackupCall>& calls() const { return calls_; }

  // Now() gives `time` rather than the clock's.
  std::optional<LocalTime> fixed_time;
  // HoldNamedMutex finds the mutex held by another process (kInUse); otherwise kOk.
  bool mutex_held_elsewhere = false;

  BackupResult ListFiles(const std::string& folder, std::vector<std::string>* names) override {
    return Call(BackupCall::kListFiles, [&] { return inner_.ListFiles(folder, names); });
  }
  BackupResult ListFolders(const std::string& folder, std::vector<std::string>* names) override {
    return Call(BackupCall::kListFolders, [&] { return inner_.ListFolders(folder, names); });
  }
  BackupResult MakeFolder(const std::string& path) override {
    return Call(BackupCall::kMakeFolder, [&] { return inner_.MakeFolder(path); });
  }
  BackupResult CopyFile(const std::string& from, const std::string& to) override {
    return Call(BackupCall::kCopyFile, [&] { return inner_.CopyFile(from, to); });
  }
  BackupResult WriteNewFile(const std::string& path, const std::string& bytes) override {
    return Call(BackupCall::kWriteNewFile, [&] { return inner_.WriteNewFile(path, bytes); });
  }
  BackupResult ReplaceFile(const std::string& from, const std::string& to) override {
    return Call(BackupCall::kReplaceFile, [&] { return inner_.ReplaceFile(from, to); });
  }
  BackupResult ProbeUnused(const std::string& path) override {
    return Call(BackupCall::kProbeUnused, [&] { return inner_.ProbeUnused(path); });
  }
  BackupResult RemoveFile(const std::string& path) override {
    return Call(BackupCall::kRemoveFile, [&] { return inner_.RemoveFile(path); });
  }
  BackupResult RemoveFolder(const std::string& path) override {
    return Call(BackupCall::kRemoveFolder, [&] { return inner_.RemoveFolder(path); });
  }
  LocalTime Now() override { return fixed_time ? *fixed_time : inner_.Now(); }
  BackupResult HoldNamedMutex(const std::string&) override {
    return Call(BackupCall::kHoldNamedMutex,
                [&] { return mutex_held_elsewhere ? BackupResult::kInUse : BackupResult::kOk; });
  }

 private:
  struct Fault {
    long n;
    BackupResult result;
    Timing timing;
  };

  template <typename Forward>
  BackupResult Call(BackupCall call, Forward forward) {
    calls_.push_back(call);
    if (!fault_ || fired_ || static_cast<long>(calls_.size()) != fault_->n) return forward();
    fired_ = true;
    if (fault_->timing == Timing::kAfterCall) forward();
    return fault_->result;
  }

  FolderBackup& inner_;
  std::optional<Fault> fault_;
  bool fired_ = false;
  std::vector<BackupCall> calls_;
};

}  // namespace qrv::testing
