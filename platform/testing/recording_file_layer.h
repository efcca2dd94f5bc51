// A file layer for tests: forwards every call to another layer and records it, in order, so
// that a test can check the order of the writes and syncs over the trace: the engine's
// (isam/isam_durability_test.cpp), the backup's and the restore's (their durability tests).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_layer.h"
#include "platform/testing/open_file_table.h"

namespace qrv {

class RecordingFileLayer final : public FileLayerWrapper {
 public:
  enum class Op {
    kOpen,
    kCreateNew,
    kCreateOrTruncate,
    kReadAt,
    kWriteAt,
    kSync,
    kSyncFolderOf,
    kSize,
    kTruncate,
    kMap,
    kUnmap,
    kClose,
    kRemove,
    kRename,
    kProbe,
    kListFolder,
    kMakeFolder,
    kRemoveFolder,
    kFullPath,
  };

  struct Call {
    Op op = Op::kOpen;
    std::string path;  // the path named; for a handle or a view, the path it was opened with
    std::string to;    // Rename: the new path
    std::uint64_t offset = 0;         // ReadAt, WriteAt, Map: where; Truncate: the new length
    std::uint64_t size = 0;           // ReadAt, WriteAt, Map, Unmap: how many bytes
    std::vector<std::uint8_t> bytes;  // WriteAt: what was written
    FileResult result = FileResult::kOk;
  };

  explicit RecordingFileLayer(FileLayer& inner) : FileLayerWrapper(inner) {}

  const std::vector<Call>& calls() const { return calls_; }
  // The calls recorded so far, which are forgotten.
  std::vector<Call> Take() { return std::exchange(calls_, {}); }

  FileResult Open(const char* path, FileAccess access, FileHandle* handle) override {
    return Opened(Op::kOpen, path, handle, inner().Open(path, access, handle));
  }
  FileResult CreateNew(const char* path, FileHandle* handle) override {
    return Opened(Op::kCreateNew, path, handle, inner().CreateNew(path, handle));
  }
  FileResult CreateOrTruncate(const char* path, FileHandle* handle) override {
    return Opened(Op::kCreateOrTruncate, path, handle, inner().CreateOrTruncate(path, handle));
  }
  FileResult ReadAt(FileHandle handle, std::uint64_t offset, void* buffer,
                    std::size_t size) override {
    return Add(Op::kReadAt, PathOf(handle), inner().ReadAt(handle, offset, buffer, size), offset,
               size);
  }
  FileResult WriteAt(FileHandle handle, std::uint64_t offset, const void* buffer,
                     std::size_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const FileResult result = inner().WriteAt(handle, offset, buffer, size);
    calls_.push_back(
        {Op::kWriteAt, PathOf(handle), "", offset, size, {bytes, bytes + size}, result});
    return result;
  }
  FileResult Sync(FileHandle handle) override {
    return Add(Op::kSync, PathOf(handle), inner().Sync(handle));
  }
  FileResult SyncFolderOf(const char* path) override {
    return Add(Op::kSyncFolderOf, path, inner().SyncFolderOf(path));
  }
  FileResult Size(FileHandle handle, std::uint64_t* size) override {
    return Add(Op::kSize, PathOf(handle), inner().Size(handle, size));
  }
  FileResult Truncate(FileHandle handle, std::uint64_t size) override {
    return Add(Op::kTruncate, PathOf(handle), inner().Truncate(handle, size), size);
  }
  FileResult Map(FileHandle handle, std::uint64_t offset, std::size_t size,
                 const std::uint8_t** view) override {
    const FileResult result = inner().Map(handle, offset, size, view);
    if (result == FileResult::kOk) open_.Mapped(*view, handle);
    return Add(Op::kMap, PathOf(handle), result, offset, size);
  }
  FileResult Unmap(const std::uint8_t* view, std::size_t size) override {
    const std::string path = open_.PathOf(view);
    open_.Unmapped(view);  // gone even when the unmap fails
    return Add(Op::kUnmap, path, inner().Unmap(view, size), 0, size);
  }
  FileResult Close(FileHandle handle) override {
    const std::string path = PathOf(handle);
    open_.Closed(handle);  // gone even when the close fails
    return Add(Op::kClose, path, inner().Close(handle));
  }
  FileResult Remove(const char* path) override {
    return Add(Op::kRemove, path, inner().Remove(path));
  }
  FileResult Rename(const char* from, const char* to) override {
    const FileResult result = inner().Rename(from, to);
    calls_.push_back({Op::kRename, from, to, 0, 0, {}, result});
    return result;
  }
  FileResult Probe(const char* path, std::uint64_t* size) override {
    return Add(Op::kProbe, path, inner().Probe(path, size));
  }
  FileResult ListFolder(const char* folder, std::vector<FolderEntry>* entries) override {
    return Add(Op::kListFolder, folder, inner().ListFolder(folder, entries));
  }
  FileResult MakeFolder(const char* path) override {
    return Add(Op::kMakeFolder, path, inner().MakeFolder(path));
  }
  FileResult RemoveFolder(const char* path) override {
    return Add(Op::kRemoveFolder, path, inner().RemoveFolder(path));
  }
  FileResult FullPath(const char* path, std::string* full) override {
    return Add(Op::kFullPath, path, inner().FullPath(path, full));
  }

 private:
  FileResult Add(Op op, std::string path, FileResult result, std::uint64_t offset = 0,
                 std::uint64_t size = 0) {
    calls_.push_back({op, std::move(path), "", offset, size, {}, result});
    return result;
  }
  FileResult Opened(Op op, const char* path, const FileHandle* handle, FileResult result) {
    if (result == FileResult::kOk) open_.Opened(*handle, path);
    return Add(op, path, result);
  }
  std::string PathOf(FileHandle handle) const { return open_.PathOf(handle); }

  std::vector<Call> calls_;
  OpenFileTable open_;  // the open handles' and mapped views' paths
};

// One call as a line of text, for test messages: "WriteAt /tmp/x/qrvplyr.dat @732 +668 -> ok".
inline std::string Describe(const RecordingFileLayer::Call& call) {
  using Op = RecordingFileLayer::Op;
  static const char* const kOps[] = {"Open",         "CreateNew",  "CreateOrTruncate",
                                     "ReadAt",       "WriteAt",    "Sync",
                                     "SyncFolderOf", "Size",       "Truncate",
                                     "Map",          "Unmap",      "Close",
                                     "Remove",       "Rename",     "Probe",
                                     "ListFolder",   "MakeFolder", "RemoveFolder",
                                     "FullPath"};
  std::string text = std::string(kOps[static_cast<int>(call.op)]) + " " + call.path;
  if (call.op == Op::kRename) text += " -> " + call.to;
  if (call.op == Op::kReadAt || call.op == Op::kWriteAt || call.op == Op::kMap) {
    text += " @" + std::to_string(call.offset) + " +" + std::to_string(call.size);
  }
  if (call.op == Op::kTruncate) text += " to " + std::to_string(call.offset);
  return text + ": " + FileResultName(call.result);
}

}  // namespace qrv
