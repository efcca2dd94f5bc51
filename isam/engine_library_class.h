// The engine as a database library, the class behind EngineDatabaseLibrary(): the seven entries
// over IsamFile. For the engine's own code and its test helpers (isam/testing/), which make one
// over a file layer of their own; everything else reaches the engine through
// isam/engine_library.h.
//
// File numbers: an open takes the lowest free pair n, n + 1 below Start's file count (or the
// definition's own data_file_number when it is not -1); the data file is n, its index n + 1.
// Start and End bracket everything: every entry called before Start or after End returns
// kIsamNotStarted and does nothing; Start while started returns kIsamAlreadyStarted; End
// closes every file still open and ends the library even when a close fails (it then returns
// that close's code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "isam/engine_library.h"
#include "isam/isam_file.h"
#include "platform/database_library.h"
#include "platform/file_definition.h"
#include "platform/file_layer.h"

namespace qrv {

class EngineLibrary final : public DatabaseLibrary {
 public:
  explicit EngineLibrary(FileLayer& files) : files_(files) {}

  std::int16_t Start(std::int16_t, std::int16_t files, std::int16_t, std::int16_t, std::uint16_t,
                     const char*, const char*, const char*) override {
    if (started_) return kIsamAlreadyStarted;
    started_ = true;
    open_.clear();
    open_.resize(files > 0 ? static_cast<std::size_t>(files) : 0);
    return kIsamOk;
  }

  std::int16_t End() override {
    if (!started_) return kIsamNotStarted;
    std::int16_t result = kIsamOk;
    for (auto& file : open_) {
      if (file != nullptr) {
        const IsamError error = file->Close();
        if (result == kIsamOk) result = error;
      }
    }
    open_.clear();
    started_ = false;
    return result;
  }

  std::int16_t OpenFile(FileDefinition& definition) override {
    if (!started_) return kIsamNotStarted;
    RecordLayout layout;
    IsamError error = LayoutFromDefinition(definition, &layout);
    if (error != kIsamOk) return error;
    if (definition.file_name == nullptr || definition.file_name[0] == '\0') return kIsamBadPath;
    std::size_t number = 0;
    if (definition.data_file_number != kNoFileNumber) {
      number = static_cast<std::size_t>(definition.data_file_number);
      if (definition.data_file_number < 0 || !PairFree(number)) return kIsamTooManyFiles;
    } else {
      while (number + 1 < open_.size() && !PairFree(number)) ++number;
      if (!PairFree(number)) return kIsamTooManyFiles;
    }
    const bool read_only = (definition.data_mode & kOpenReadOnlyBit) != 0;
    std::unique_ptr<IsamFile> file;
    error = IsamFile::Open(files_, definition.file_name, layout,
                           read_only ? IsamAccess::kReadOnly : IsamAccess::kExclusive, &file);
    if (error != kIsamOk) return error;
    open_[number] = std::move(file);
    definition.open_file_number = static_cast<std::int16_t>(number);
    return kIsamOk;
  }

  std::int16_t CloseFile(FileDefinition& definition) override {
    if (!started_) return kIsamNotStarted;
    IsamFile* file = DataFile(definition.open_file_number);
    if (file == nullptr) return kIsamNoSuchFile;
    const IsamError error = file->Close();
    open_[static_cast<std::size_t>(definition.open_file_number)].reset();
    return error;
  }

  std::int16_t FirstRecord(std::int16_t index_file_number, void* buffer) override {
    if (!started_) return kIsamNotStarted;
    IsamFile* file = DataFile(static_cast<std::int16_t>(index_file_number - 1));
    if (file == nullptr || buffer == nullptr) return kIsamNoSuchFile;
    return file->First(buffer);
  }

  std::int16_t NextRecord(std::int16_t index_file_number, void* buffer) override {
    if (!started_) return kIsamNotStarted;
    IsamFile* file = DataFile(static_cast<std::int16_t>(index_file_number - 1));
    if (file == nullptr || buffer == nullptr) return kIsamNoSuchFile;
    return file->Next(buffer);
  }

  std::int16_t RewriteRecord(std::int16_t data_file_number, void* buffer) override {
    if (!started_) return kIsamNotStarted;
    IsamFile* file = DataFile(data_file_number);
    if (file == nullptr || buffer == nullptr) return kIsamNoSuchFile;
    return file->RewriteCurrent(buffer);
  }

 private:
  // Numbers n and n + 1 are below the file count and neither is taken by an open file's
  // data file or index.
  bool PairFree(std::size_t n) const {
    if (n + 1 >= open_.size()) return false;
    if (open_[n] != nullptr || open_[n + 1] != nullptr) return false;
    return n == 0 || open_[n - 1] == nullptr;
  }

  IsamFile* DataFile(std::int16_t number) const {
    if (number < 0 || static_cast<std::size_t>(number) >= open_.size()) return nullptr;
    return open_[static_cast<std::size_t>(number)].get();
  }

  FileLayer& files_;
  bool started_ = false;
  std::vector<std::unique_ptr<IsamFile>> open_;  // by data file number
};

}  // namespace qrv
