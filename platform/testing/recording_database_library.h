// A scripted, recording DatabaseLibrary: an in-memory keyed file of FileRecord (the record type
// of the file under test, whose object representation is one whole record) that records every
// call with its arguments and returns chosen codes where a test scripts them.
//
// Unscripted, it behaves as a small sound library: OpenFile stores assigned_file_number in the
// definition, FirstRecord/NextRecord hand out `records` in order (kLibraryNoMoreRecords at the
// end), RewriteRecord replaces the record read last, and every other entry succeeds. A scripted
// non-zero code is returned instead of the call's effect; nothing changes.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/database_library.h"
#include "platform/testing/library_entry.h"

namespace qrv::testing {

// Library code of this double for "no such file open" and similar misuse.
inline constexpr std::int16_t kRecordingLibraryMisuse = 22;

struct StartArguments {
  std::int16_t index_buffers = 0;
  std::int16_t files = 0;
  std::int16_t node_sectors = 0;
  std::int16_t data_buffers = 0;
  std::uint16_t profile = 0;
  const char* user = nullptr;
  const char* password = nullptr;
  const char* server = nullptr;
};

// One call as the library saw it.
struct LibraryCall {
  LibraryEntry entry = LibraryEntry::kStart;
  std::int16_t file_number = 0;                // FirstRecord, NextRecord, RewriteRecord
  const void* buffer = nullptr;                // FirstRecord, NextRecord, RewriteRecord
  const FileDefinition* definition = nullptr;  // OpenFile, CloseFile: the definition passed
  FileDefinition definition_copy{};            // its fields when the call was made
  std::string file_name;                       // the text of its file_name then
  StartArguments start;                        // Start
  std::int16_t result = 0;                     // what the call returned
};

template <typename FileRecord>
class RecordingDatabaseLibrary : public DatabaseLibrary {
  static_assert(std::is_trivially_copyable_v<FileRecord>, "records are copied as their bytes");

 public:
  // The open file's records in key order.
  std::vector<FileRecord> records;
  // The number OpenFile gives the data file; its index is one higher.
  std::int16_t assigned_file_number = 3;
  // Every call, in order.
  std::vector<LibraryCall> calls;

  // The next call of `entry` that has no earlier scripted code returns `code` (0 lets the
  // call take effect as unscripted).
  void ScriptResult(LibraryEntry entry, std::int16_t code) {
    scripted_[static_cast<int>(entry)].push_back(code);
  }

  int CallCount(LibraryEntry entry) const {
    int count = 0;
    for (const LibraryCall& call : calls) count += call.entry == entry ? 1 : 0;
    return count;
  }

  // True while a file is open in this library.
  bool file_open() const { return open_; }

  std::int16_t Start(std::int16_t index_buffers, std::int16_t files, std::int16_t node_sectors,
                     std::int16_t data_buffers, std::uint16_t profile, const char* user,
                     const char* password, const char* server) override {
    LibraryCall& call = Record(LibraryEntry::kStart);
    call.start = {index_buffers, files, node_sectors, data_buffers,
                  profile,       user,  password,     server};
    if (Scripted(call)) return call.result;
    return Finish(call, kLibrarySuccess);
  }

  std::int16_t End() override {
    LibraryCall& call = Record(LibraryEntry::kEnd);
    if (Scripted(call)) return call.result;
    return Finish(call, kLibrarySuccess);
  }

  std::int16_t OpenFile(FileDefinition& definition) override {
    LibraryCall& call = RecordDefinition(LibraryEntry::kOpenFile, definition);
    if (Scripted(call)) return call.result;
    if (open_) return Finish(call, kRecordingLibraryMisuse);
    open_ = true;
    current_ = -1;
    definition.open_file_number = assigned_file_number;
    return Finish(call, kLibrarySuccess);
  }

  std::int16_t CloseFile(FileDefinition& definition) override {
    LibraryCall& call = RecordDefinition(LibraryEntry::kCloseFile, definition);
    if (Scripted(call)) return call.result;
    if (!open_ || definition.open_file_number != assigned_file_number) {
      return Finish(call, kRecordingLibraryMisuse);
    }
    open_ = false;
    return Finish(call, kLibrarySuccess);
  }

  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override {
    LibraryCall& call = RecordBuffer(LibraryEntry::kFirstRecord, index_file_number, buffer);
    if (Scripted(call)) return call.result;
    return Finish(call, Read(index_file_number, 0, buffer));
  }

  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    LibraryCall& call = RecordBuffer(LibraryEntry::kNextRecord, index_file_number, buffer);
    if (Scripted(call)) return call.result;
    return Finish(call, Read(index_file_number, current_ + 1, buffer));
  }

  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    LibraryCall& call = RecordBuffer(LibraryEntry::kRewriteRecord, data_file_number, buffer);
    if (Scripted(call)) return call.result;
    if (!open_ || data_file_number != assigned_file_number || current_ < 0 ||
        current_ >= static_cast<int>(records.size())) {
      return Finish(call, kRecordingLibraryMisuse);
    }
    std::memcpy(&records[current_], buffer, sizeof(FileRecord));
    return Finish(call, kLibrarySuccess);
  }

 private:
  LibraryCall& Record(LibraryEntry entry) {
    LibraryCall& call = calls.emplace_back();
    call.entry = entry;
    return call;
  }

  LibraryCall& RecordDefinition(LibraryEntry entry, const FileDefinition& definition) {
    LibraryCall& call = Record(entry);
    call.definition = &definition;
    call.definition_copy = definition;
    if (definition.file_name != nullptr) call.file_name = definition.file_name;
    return call;
  }

  LibraryCall& RecordBuffer(LibraryEntry entry, std::int16_t file_number, const void* buffer) {
    LibraryCall& call = Record(entry);
    call.file_number = file_number;
    call.buffer = buffer;
    return call;
  }

  bool Scripted(LibraryCall& call) {
    std::deque<std::int16_t>& queue = scripted_[static_cast<int>(call.entry)];
    if (queue.empty()) return false;
    call.result = queue.front();
    queue.pop_front();
    return call.result != kLibrarySuccess;
  }

  std::int16_t Finish(LibraryCall& call, std::int16_t result) {
    call.result = result;
    return result;
  }

  std::int16_t Read(std::int16_t index_file_number, int position, void* buffer) {
    if (!open_ || index_file_number != assigned_file_number + 1) return kRecordingLibraryMisuse;
    if (position >= static_cast<int>(records.size())) return kLibraryNoMoreRecords;
    current_ = position;
    std::memcpy(buffer, &records[position], sizeof(FileRecord));
    return kLibrarySuccess;
  }

  std::deque<std::int16_t> scripted_[kLibraryEntryCount];
  bool open_ = false;
  int current_ = -1;
};

}  // namespace qrv::testing
