// Telling a database folder's format version: the VER byte, else the PLYR200 banner.
#include "locations/database_version.h"

#include <cstring>

#include "platform/unshared_file.h"

namespace qrv {
namespace {

// The legacy player file's banner: 8 bytes at this offset, read only when all of them lie
// inside the file.
constexpr std::int64_t kBannerOffset = 248390;
constexpr std::int64_t kBannerSize = 8;
constexpr std::int64_t kBannerFileLength = kBannerOffset + kBannerSize;  // 248398

constexpr char kBannerVersion3[] = "ver 3.0";   // compared over its 7 bytes
constexpr char kBannerVersion4[] = "ver 3.04";  // compared over its 8 bytes

constexpr DatabaseVersion kNoVersion = 0;
constexpr DatabaseVersion kBannerOtherVersion = 2;
constexpr DatabaseVersion kBannerVersion3Value = 3;
constexpr DatabaseVersion kBannerVersion4Value = 4;

}  // namespace

DatabaseVersion GetDatabaseVersion(const std::string& folder) {
  // A VER file that opens is final, whatever PLYR200 holds. One without a byte to give
  // (length zero, or a failed read) carries no version information.
  if (std::unique_ptr<UnsharedFile> ver = OpenUnsharedFile(folder + "\\VER")) {
    unsigned char byte = 0;
    const bool have_byte = ver->Read(&byte, 1) == 1;
    ver.reset();
    if (!have_byte) return kNoVersion;
    return static_cast<DatabaseVersion>(static_cast<std::int8_t>(byte));
  }

  std::unique_ptr<UnsharedFile> legacy = OpenUnsharedFile(folder + "\\PLYR200");
  if (!legacy) return kNoVersion;
  char banner[kBannerSize];
  bool have_banner = false;
  if (legacy->Length() >= kBannerFileLength && legacy->Seek(kBannerOffset) == kBannerOffset) {
    have_banner = legacy->Read(banner, kBannerSize) == kBannerSize;
  }
  legacy.reset();

  if (!have_banner) return kNoVersion;
  if (std::memcmp(banner, kBannerVersion3, sizeof kBannerVersion3 - 1) != 0) {
    return kBannerOtherVersion;
  }
  if (std::memcmp(banner, kBannerVersion4, sizeof kBannerVersion4 - 1) != 0) {
    return kBannerVersion3Value;
  }
  return kBannerVersion4Value;
}

}  // namespace qrv
