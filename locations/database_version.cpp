// Telling a database folder's format version: the VER byte, else the PLYR200 banner.
#include "locations/database_version.h"

#include <cstring>

#include "base/windows_path.h"
#include "locations/game_folder.h"
#include "platform/file_layer.h"

namespace qrv {
namespace {

// The legacy player file's banner: 8 bytes at this offset, read only when all of them lie
// inside the file.
constexpr std::uint64_t kBannerOffset = 248390;
constexpr std::size_t kBannerSize = 8;  // so the file must hold 248398 bytes

constexpr char kBannerVersion3[] = "ver 3.0";   // compared over its 7 bytes
constexpr char kBannerVersion4[] = "ver 3.04";  // compared over its 8 bytes

constexpr DatabaseVersion kNoVersion = 0;
constexpr DatabaseVersion kBannerOtherVersion = 2;
constexpr DatabaseVersion kBannerVersion3Value = 3;
constexpr DatabaseVersion kBannerVersion4Value = 4;

// Opens the version file `path` into *file for reading while no other process has it open:
// false when it does not open, for whatever reason.
bool OpenVersionFile(const std::string& path, ScopedFile* file) {
  return file->Open(path.c_str(), FileAccess::kReadUnshared) == FileResult::kOk;
}

// True when the length of `file` is known and at least `length`.
bool Holds(const ScopedFile& file, std::uint64_t length) {
  std::uint64_t size = 0;
  return file.files().Size(file.get(), &size) == FileResult::kOk && size >= length;
}

// Reads exactly `size` bytes at `offset`; false when the file does not hold them all.
bool ReadAt(const ScopedFile& file, std::uint64_t offset, void* buffer, std::size_t size) {
  return file.files().ReadAt(file.get(), offset, buffer, size) == FileResult::kOk;
}

}  // namespace

DatabaseVersion GetDatabaseVersion(FileLayer& files, const std::string& folder) {
  // A VER file that opens is final, whatever PLYR200 holds. One without a byte to give
  // (length zero, or a failed read) carries no version information.
  {
    ScopedFile ver(files);
    if (OpenVersionFile(JoinPath(folder, kVersionFileName), &ver)) {
      unsigned char byte = 0;
      if (!ReadAt(ver, 0, &byte, 1)) return kNoVersion;
      return static_cast<DatabaseVersion>(static_cast<std::int8_t>(byte));
    }
  }

  char banner[kBannerSize];
  {
    ScopedFile legacy(files);
    if (!OpenVersionFile(JoinPath(folder, kLegacyPlayerFileName), &legacy) ||
        !Holds(legacy, kBannerOffset + kBannerSize) ||
        !ReadAt(legacy, kBannerOffset, banner, kBannerSize)) {
      return kNoVersion;
    }
  }
  if (std::memcmp(banner, kBannerVersion3, sizeof kBannerVersion3 - 1) != 0) {
    return kBannerOtherVersion;
  }
  if (std::memcmp(banner, kBannerVersion4, sizeof kBannerVersion4 - 1) != 0) {
    return kBannerVersion3Value;
  }
  return kBannerVersion4Value;
}

}  // namespace qrv
