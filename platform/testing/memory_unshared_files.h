// A test double for the files-without-sharing seam: files held in memory, a count of the
// files still open, paths that refuse to open (as if held by another process), and reads,
// lengths or seeks made to fail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/unshared_file.h"

namespace qrv::testing {

class MemoryUnsharedFiles final : public UnsharedFileSystem {
 public:
  enum class Fail { kNothing, kRead, kLength, kSeek, kSeekElsewhere, kShortRead };

  // A file of `bytes`. With `length` above bytes.size() the file is that long and the bytes
  // stand at its end, zeros before them, so large files cost no memory.
  void Add(const std::string& path, std::string bytes, std::int64_t length = -1) {
    if (length < static_cast<std::int64_t>(bytes.size())) {
      length = static_cast<std::int64_t>(bytes.size());
    }
    files_[path] = Contents{std::move(bytes), length};
  }

  // Opening `path` fails, as it does while another process holds the file open.
  void Lock(const std::string& path) { locked_.insert(path); }

  // Every open file fails the given call from now on.
  void FailCalls(Fail fail) { fail_ = fail; }

  int open_count() const { return open_count_; }
  int opened_count() const { return opened_count_; }
  const std::vector<std::string>& opened_paths() const { return opened_paths_; }

  std::unique_ptr<UnsharedFile> Open(const std::string& path) override {
    opened_paths_.push_back(path);
    const auto found = files_.find(path);
    if (found == files_.end() || locked_.count(path) != 0) return nullptr;
    ++opened_count_;
    return std::make_unique<File>(*this, found->second);
  }

 private:
  struct Contents {
    std::string bytes;
    std::int64_t length;
  };

  class File final : public UnsharedFile {
   public:
    File(MemoryUnsharedFiles& owner, const Contents& contents)
        : owner_(owner), contents_(contents) {
      ++owner_.open_count_;
    }
    ~File() override { --owner_.open_count_; }

    std::int64_t Read(void* buffer, std::int64_t count) override {
      if (owner_.fail_ == Fail::kRead || count < 0) return -1;
      const std::int64_t available = std::max<std::int64_t>(0, contents_.length - position_);
      std::int64_t n = std::min(count, available);
      if (owner_.fail_ == Fail::kShortRead && n > 0) --n;
      const std::int64_t zeros_end =
          contents_.length - static_cast<std::int64_t>(contents_.bytes.size());
      auto* out = static_cast<char*>(buffer);
      for (std::int64_t i = 0; i < n; ++i, ++position_) {
        out[i] = position_ < zeros_end ? '\0' : contents_.bytes[position_ - zeros_end];
      }
      return n;
    }

    std::int64_t Length() override { return owner_.fail_ == Fail::kLength ? -1 : contents_.length; }

    std::int64_t Seek(std::int64_t offset) override {
      if (owner_.fail_ == Fail::kSeek || offset < 0) return -1;
      position_ = offset;
      return owner_.fail_ == Fail::kSeekElsewhere ? offset - 1 : offset;
    }

   private:
    MemoryUnsharedFiles& owner_;
    const Contents& contents_;
    std::int64_t position_ = 0;
  };

  std::map<std::string, Contents> files_;
  std::set<std::string> locked_;
  Fail fail_ = Fail::kNothing;
  int open_count_ = 0;
  int opened_count_ = 0;
  std::vector<std::string> opened_paths_;
};

}  // namespace qrv::testing
