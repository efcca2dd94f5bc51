// The handles and views open through a test's file layer, each with the path its file was
// opened by: what the recording layer names its calls by, and what the faulty layer reports
// as left open.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/file_layer.h"

namespace qrv {

class OpenFileTable {
 public:
  // An open (Open, CreateNew, CreateOrTruncate) of `path` that gave `handle`.
  void Opened(FileHandle handle, const char* path) { handles_[handle] = path; }
  // A view of the file of `handle`.
  void Mapped(const std::uint8_t* view, FileHandle handle) { views_[view] = PathOf(handle); }

  // Forgets the handle or view, as a Close or Unmap ends it even when it fails; false when it
  // was not open (closed twice, or never opened).
  bool Closed(FileHandle handle) { return handles_.erase(handle) != 0; }
  bool Unmapped(const std::uint8_t* view) { return views_.erase(view) != 0; }

  std::string PathOf(FileHandle handle) const {
    const auto found = handles_.find(handle);
    return found == handles_.end() ? "(not open)" : found->second;
  }
  std::string PathOf(const std::uint8_t* view) const {
    const auto found = views_.find(view);
    return found == views_.end() ? "(not mapped)" : found->second;
  }

  // What is still open, "open: PATH; mapped: PATH; ..."; "" when nothing is.
  std::string StillOpen() const {
    std::string text;
    for (const auto& [handle, path] : handles_) text += "open: " + path + "; ";
    for (const auto& [view, path] : views_) text += "mapped: " + path + "; ";
    return text;
  }

 private:
  std::map<FileHandle, std::string> handles_;
  std::map<const std::uint8_t*, std::string> views_;
};

}  // namespace qrv
