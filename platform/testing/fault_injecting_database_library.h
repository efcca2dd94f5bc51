// A DatabaseLibrary wrapper that forwards every call to another library and fails chosen
// calls with a chosen code (the calls a FaultPlan names, which it may share with the file
// layer's fault double, or the nth of one entry), counting calls overall and per entry, and
// the files left open.
// Every entry is counted, so it overrides them all; each passes its call on through
// DatabaseLibraryWrapper.
//
// A fault sweep arms it for call 1, 2, 3 ... of a run (overall, or of one entry) until a run
// ends without the fault firing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/database_library.h"
#include "platform/testing/fault_plan.h"
#include "platform/testing/library_entry.h"

namespace qrv::testing {

enum class FaultTiming {
  kInsteadOfCall,  // the wrapped library never sees the failing call
  kAfterCall,      // the call is forwarded and takes effect; only its result is replaced
};

class FaultInjectingDatabaseLibrary : public DatabaseLibraryWrapper {
 public:
  explicit FaultInjectingDatabaseLibrary(DatabaseLibrary& wrapped)
      : DatabaseLibraryWrapper(wrapped) {}

  // Fails the `n`th call (counting from 1) of any entry with `code`.
  void FailCall(int n, std::int16_t code, FaultTiming timing = FaultTiming::kInsteadOfCall) {
    own_plan_.Arm(n);
    FailCalls(own_plan_, code, timing);
  }

  // Fails the calls that `plan` names with `code`. The plan counts every call of this library,
  // and of any other double that shares it, so that one sweep reaches the calls of both.
  void FailCalls(FaultPlan& plan, std::int16_t code,
                 FaultTiming timing = FaultTiming::kInsteadOfCall) {
    plan_ = &plan;
    fault_ = Fault{std::nullopt, 0, code, timing};
    fired_ = false;
  }

  // Fails the `n`th call (counting from 1) of `entry` with `code`.
  void FailCall(LibraryEntry entry, int n, std::int16_t code,
                FaultTiming timing = FaultTiming::kInsteadOfCall) {
    own_plan_.Arm(0);
    plan_ = &own_plan_;
    fault_ = Fault{entry, n, code, timing};
    fired_ = false;
  }

  // No further fault; the counts go on.
  void Disarm() {
    fault_.reset();
    own_plan_.Arm(0);
    plan_ = &own_plan_;
  }

  // Zeroes the counts and disarms.
  void Reset() {
    Disarm();
    own_plan_ = FaultPlan();
    fired_ = false;
    total_calls_ = 0;
    entry_calls_.fill(0);
  }

  bool fault_fired() const { return fired_; }

  // The files the wrapped library has open now, by base path, each as often as it was
  // opened: an OpenFile that the wrapped library carried out with 0 adds its file, a CloseFile
  // carried out with 0 removes it (whatever code the caller was given), and an End carried out
  // with 0 closes them all.
  const std::multiset<std::string>& open_files() const { return open_files_; }

  int call_count() const { return total_calls_; }
  int call_count(LibraryEntry entry) const { return entry_calls_[static_cast<int>(entry)]; }

  std::int16_t Start(std::int16_t index_buffers, std::int16_t files, std::int16_t node_sectors,
                     std::int16_t data_buffers, std::uint16_t profile, const char* user,
                     const char* password, const char* server) override {
    return Call(LibraryEntry::kStart, [&] {
      return DatabaseLibraryWrapper::Start(index_buffers, files, node_sectors, data_buffers,
                                           profile, user, password, server);
    });
  }

  std::int16_t End() override {
    return Call(LibraryEntry::kEnd, [&] {
      const std::int16_t code = DatabaseLibraryWrapper::End();
      if (code == kLibrarySuccess) open_files_.clear();
      return code;
    });
  }

  std::int16_t OpenFile(FileDefinition& definition) override {
    return Call(LibraryEntry::kOpenFile, [&] {
      const std::int16_t code = DatabaseLibraryWrapper::OpenFile(definition);
      if (code == kLibrarySuccess) open_files_.insert(NameOf(definition));
      return code;
    });
  }

  std::int16_t CloseFile(FileDefinition& definition) override {
    return Call(LibraryEntry::kCloseFile, [&] {
      const std::int16_t code = DatabaseLibraryWrapper::CloseFile(definition);
      const auto open = open_files_.find(NameOf(definition));
      if (code == kLibrarySuccess && open != open_files_.end()) open_files_.erase(open);
      return code;
    });
  }

  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override {
    return Call(LibraryEntry::kFirstRecord,
                [&] { return DatabaseLibraryWrapper::FirstRecord(index_file_number, buffer); });
  }

  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    return Call(LibraryEntry::kNextRecord,
                [&] { return DatabaseLibraryWrapper::NextRecord(index_file_number, buffer); });
  }

  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    return Call(LibraryEntry::kRewriteRecord,
                [&] { return DatabaseLibraryWrapper::RewriteRecord(data_file_number, buffer); });
  }

 private:
  struct Fault {
    std::optional<LibraryEntry> entry;
    int n;
    std::int16_t code;
    FaultTiming timing;
  };

  static std::string NameOf(const FileDefinition& definition) {
    return definition.file_name != nullptr ? definition.file_name : "";
  }

  template <typename Forward>
  std::int16_t Call(LibraryEntry entry, Forward forward) {
    ++total_calls_;
    const int entry_count = ++entry_calls_[static_cast<int>(entry)];
    const bool planned = plan_->Hit();  // counted whether or not a fault is armed
    const bool fail =
        fault_.has_value() &&
        (fault_->entry.has_value() ? !fired_ && *fault_->entry == entry && fault_->n == entry_count
                                   : planned);
    if (!fail) return forward();
    fired_ = true;
    if (fault_->timing == FaultTiming::kAfterCall) forward();
    return fault_->code;
  }

  FaultPlan own_plan_;
  FaultPlan* plan_ = &own_plan_;
  std::optional<Fault> fault_;
  bool fired_ = false;
  int total_calls_ = 0;
  std::array<int, kLibraryEntryCount> entry_calls_{};
  std::multiset<std::string> open_files_;
};

}  // namespace qrv::testing
